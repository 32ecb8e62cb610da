#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_system_numbers.h"
#include "first_links.h"
#include "platform/directory_tree.h"
#include "scan.h"
#include "scan_texts.h"
#include "scan_totals.h"

namespace korvala {

// Walks the current directory of `tree` and everything below it, depth first and pre-order,
// adding every counted entry to `totals` and reporting it to `progress`: the one walk, whatever
// the system below the tree. Counts as `options.counting` says, leaves out `options.leftOut`,
// and, given `options.entries`, reports every entry to it in the order of entry_sink.h.
//
// The walk keeps no stack of its own beyond a depth count (and, for an entry sink, a file
// system number a level): the tree holds a listing for every level on the current path, so depth
// is bounded by the tree's memory only. Under diskUsage it remembers the multiply-linked files.
class TreeWalker {
public:
    // Given `skipped`, a directory the tree cannot enter is added to it, counted and left out.
    // `options` must outlive the walker; only its counting, leftOut and entries are used.
    TreeWalker(std::string_view root, const ProgressSink& progress, const Separators& separators,
               ScanStatistics& totals, DirectoryTree& tree, SkippedDirectories* skipped = nullptr,
               const ScanOptions& options = kDefaultScanOptions);
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // Tells the tree the counting rule, then walks it. Leaves the current directory where it
    // began when it returns normally; throws EInOutError or EIntOverflow otherwise (or what the
    // entry sink throws), with `totals` holding what was counted so far.
    void Walk();

private:
    // Counts and reports one entry; returns whether the walk went down into it.
    bool Visit(const DirectoryEntry& entry);
    // Counts one entry; returns whether its bytes were counted (false for a later link).
    bool Count(const DirectoryEntry& entry);
    // Enters the directory just counted: whether the walk goes down into it; when not, `mark`
    // says why.
    bool Enter(const DirectoryEntry& entry, EntryMark& mark);
    bool IsLeftOut(const DirectoryEntry& entry) const;
    // The facts of `entry` for the entry sink.
    EntryFacts Facts(const DirectoryEntry& entry, EntryMark mark, bool bytesCounted);
    void ReportRoot();
    void ReportNotCounted(const DirectoryEntry& entry);
    void ReportDirectory(const DirectoryEntry& entry, bool entered, EntryMark mark,
                         bool bytesCounted);
    void ReportLeave();

    std::string_view root_;
    ProgressLineBuilder progressLine_;
    const ProgressSink& progress_;
    ScanStatistics& totals_;
    DirectoryTree& tree_;
    SkippedDirectories* skipped_;
    const ScanOptions& options_;
    FirstLinks links_;
    FileSystemNumbers fileSystems_;
    // The file system number of every directory reported entered on the current path.
    std::vector<std::uint32_t> openFileSystems_;
    // A directory entered that could not be listed, reported as an entry: its Leave is not
    // reported. It has no entries, so the Leave that follows is its own.
    bool unlistedOpen_ = false;
    std::string enteredName_;  // of the directory being entered, for the entry sink
};

}  // namespace korvala
