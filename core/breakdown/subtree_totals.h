#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_sink.h"

namespace korvala {

// What lies below a directory, as the results count it: the bytes of its files (non-directories,
// line 2's bytes), its files and its folders, the directory itself left out.
struct SubtreeFigures {
    std::int64_t fileBytes = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    bool operator==(const SubtreeFigures&) const = default;
};

// The bytes an entry adds to the figures: its allocated bytes under the disk-usage rule, else its
// apparent size; nothing for a later link or an entry not counted.
inline std::int64_t CountedBytes(const EntryFacts& entry, bool diskUsage) {
    if (!entry.bytesCounted) {
        return 0;
    }
    return diskUsage ? entry.allocatedSize : entry.apparentSize;
}

// The figures of every directory open on the walk's current path and that path itself, kept as
// an entry sink's calls come, for the consumers that report directories with what lies below
// them. Memory for the current path only.
//
//   totals.Enter(facts);   // a directory entered (the root first)
//   totals.Add(facts);     // an entry not entered (or a FilesSummary)
//   const SubtreeFigures done = totals.Leave();  // the innermost's, added to its parent's
class SubtreeTotals {
public:
    explicit SubtreeTotals(bool diskUsage) : diskUsage_(diskUsage) {}

    void Enter(const EntryFacts& directory);
    void Add(const EntryFacts& entry);
    // Files passed on as one figure.
    void Add(const FilesSummary& files);
    // Ends the innermost directory: its figures, now part of its parent's.
    SubtreeFigures Leave();

    bool DiskUsage() const { return diskUsage_; }
    // The innermost directory's figures so far: whole once its last entry has come.
    const SubtreeFigures& Innermost() const { return open_.back().figures; }
    // The innermost directory's depth: 0 for the root.
    std::size_t Depth() const { return open_.size() - 1; }
    // The full path of the innermost directory: the root as named, then each name after a "/"
    // ("\" on Windows).
    const std::string& Path() const { return path_; }
    // The full path of `name` in the innermost directory.
    std::string PathOf(std::string_view name) const;

private:
    struct Open {
        SubtreeFigures figures;
        std::size_t parentPathLength;
    };

    bool diskUsage_;
    std::vector<Open> open_;
    std::string path_;
};

}  // namespace korvala
