/*
 * Keeps a stack of figures and one path string that grows and shrinks with it. A directory's
 * figures reach its parent only when it is left, so an outer directory's lack those of a
 * subdirectory still open.
 */
#include "subtree_totals.h"

namespace korvala {

namespace {

// The system's own separator, so that a path reads as the root does: C:\data\sub on Windows.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

void AppendName(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != kSeparator) {
        path += kSeparator;  // a root of "/" (or "C:\") ends in one already
    }
    path += name;
}

}  // namespace

void SubtreeTotals::Enter(const EntryFacts& directory) {
    // Taken before the name is appended, so that Leave can cut the path back: entering "sub" in
    // "/data" stores 5, and "/data/sub" is later resized to "/data".
    const std::size_t parentPathLength = path_.size();
    if (open_.empty()) {
        path_ = directory.name;
    } else {
        // Must come before the push below: the innermost directory is still the parent, which
        // counts this one as a folder.
        Add(directory);
        AppendName(path_, directory.name);
    }
    open_.push_back(Open{{}, parentPathLength});
}

void SubtreeTotals::Add(const EntryFacts& entry) {
    if (entry.mark == EntryMark::NotCounted) {
        return;
    }
    SubtreeFigures& figures = open_.back().figures;
    if (entry.kind == EntryKind::Directory) {
        ++figures.folders;
    } else {
        ++figures.files;
        figures.fileBytes += CountedBytes(entry, diskUsage_);
    }
}

void SubtreeTotals::Add(const FilesSummary& files) {
    SubtreeFigures& figures = open_.back().figures;
    figures.files += files.files;
    figures.fileBytes += diskUsage_ ? files.allocatedSize : files.apparentSize;
}

SubtreeFigures SubtreeTotals::Leave() {
    // A copy, since pop_back destroys the element.
    const Open done = open_.back();
    open_.pop_back();
    path_.resize(done.parentPathLength);
    if (!open_.empty()) {
        SubtreeFigures& parent = open_.back().figures;
        parent.fileBytes += done.figures.fileBytes;
        parent.files += done.figures.files;
        parent.folders += done.figures.folders;
    }
    return done.figures;
}

std::string SubtreeTotals::PathOf(std::string_view name) const {
    std::string path = path_;
    AppendName(path, name);
    return path;
}

}  // namespace korvala
