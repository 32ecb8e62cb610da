#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entry_sink.h"
#include "subtree_totals.h"

namespace korvala {

// One of the largest: its size (a file's counted bytes, a directory's subtree's file bytes), for
// a directory what lies below it, and its full path.
struct RankedEntry {
    std::int64_t bytes = 0;
    SubtreeFigures below;  // a directory's; zero for a file
    std::string path;
    bool operator==(const RankedEntry&) const = default;
};

// The `count` largest files (non-directories, by their bytes as counted) and the `count` largest
// directories below the root (by their subtree's file bytes, as result line 2 counts bytes) of
// the walk it is fed, largest first, ties in the walk's order. Keeps `count` entries of each kind
// and the current path, whatever the size of the tree.
class LargestEntries final : public EntrySink {
public:
    LargestEntries(std::size_t count, bool diskUsage);

    void EnterDirectory(const EntryFacts& directory) override;
    void Entry(const EntryFacts& entry) override;
    void LeaveDirectory() override;
    // Once `count` files are kept, one no larger than the smallest of them is never kept.
    std::int64_t SummarizedBelow() const override;
    void Files(const FilesSummary& files) override { totals_.Add(files); }
    void Restart() override { *this = LargestEntries(count_, diskUsage_); }

    // Largest first; valid once the walk is whole.
    std::vector<RankedEntry> Files() const;
    std::vector<RankedEntry> Directories() const;

private:
    struct Candidate {
        RankedEntry entry;
        std::uint64_t order;  // where the walk met it: the earlier wins a tie
        // A directory's path, when not in `entry`: the first `leftLength` bytes of this.
        std::shared_ptr<const std::string> leftPath = nullptr;
        std::size_t leftLength = 0;
    };
    // Keeps `candidate` if it is among the largest so far.
    void Offer(std::vector<Candidate>& kept, Candidate candidate) const;
    bool Keeps(const std::vector<Candidate>& kept, std::int64_t bytes) const;
    static std::vector<RankedEntry> Sorted(std::vector<Candidate> kept);

    std::size_t count_;
    bool diskUsage_;
    SubtreeTotals totals_;
    std::uint64_t met_ = 0;
    // The walk order of every directory open, for its tie when it ends.
    std::vector<std::uint64_t> openOrders_;
    std::vector<Candidate> files_;        // a heap, the smallest kept first
    std::vector<Candidate> directories_;  // likewise
    // The path of the first directory left since one was last entered, once one is kept.
    std::shared_ptr<const std::string> leftPath_;
};

}  // namespace korvala
