#include "largest_entries.h"

#include <algorithm>
#include <utility>

namespace korvala {

namespace {

// The heap's order: the entry that would be dropped first (the smallest, the later of a tie) on
// top.
template <typename Candidate>
bool Outranks(const Candidate& a, const Candidate& b) {
    return a.entry.bytes != b.entry.bytes ? a.entry.bytes > b.entry.bytes : a.order < b.order;
}

}  // namespace

LargestEntries::LargestEntries(std::size_t count, bool diskUsage)
    : count_(count), diskUsage_(diskUsage), totals_(diskUsage) {}

void LargestEntries::EnterDirectory(const EntryFacts& directory) {
    leftPath_.reset();  // the path changes here: the next directory left is copied again
    totals_.Enter(directory);
    openOrders_.push_back(met_++);
}

void LargestEntries::Entry(const EntryFacts& entry) {
    totals_.Add(entry);
    const std::uint64_t order = met_++;
    if (entry.mark == EntryMark::NotCounted) {
        return;
    }
    if (entry.kind == EntryKind::Directory) {
        // Counted but not entered: nothing below it.
        if (Keeps(directories_, 0)) {
            Offer(directories_, {{0, {}, totals_.PathOf(entry.name)}, order});
        }
        return;
    }
    const std::int64_t bytes = CountedBytes(entry, diskUsage_);
    if (Keeps(files_, bytes)) {
        Offer(files_, {{bytes, {}, totals_.PathOf(entry.name)}, order});
    }
}

void LargestEntries::LeaveDirectory() {
    const std::uint64_t order = openOrders_.back();
    openOrders_.pop_back();
    const SubtreeFigures& below = totals_.Innermost();  // whole by now
    if (totals_.Depth() > 0 && Keeps(directories_, below.fileBytes)) {
        // Until the next directory is entered, the paths of the directories left are each the
        // start of the first one's: one copy serves them all, which on a deep chain, where every
        // directory outranks the one inside it, spares a copy of a long path each.
        if (!leftPath_) {
            leftPath_ = std::make_shared<const std::string>(totals_.Path());
        }
        Offer(directories_,
              {{below.fileBytes, below, {}}, order, leftPath_, totals_.Path().size()});
    }
    totals_.Leave();
}

std::int64_t LargestEntries::SummarizedBelow() const {
    if (count_ == 0) {
        return kNoEntry;
    }
    // A later file of the same size loses the tie.
    return files_.size() < count_ ? kEveryEntry : files_.front().entry.bytes + 1;
}

bool LargestEntries::Keeps(const std::vector<Candidate>& kept, std::int64_t bytes) const {
    // Full, a candidate smaller than the weakest kept is dropped before its path is made; a tie
    // is Offer's to judge by the walk's order (a directory ends after what it holds but was met
    // before it).
    return count_ > 0 && (kept.size() < count_ || bytes >= kept.front().entry.bytes);
}

void LargestEntries::Offer(std::vector<Candidate>& kept, Candidate candidate) const {
    if (kept.size() < count_) {
        kept.push_back(std::move(candidate));
        std::push_heap(kept.begin(), kept.end(), Outranks<Candidate>);
        return;
    }
    if (!Outranks(candidate, kept.front())) {
        return;
    }
    std::pop_heap(kept.begin(), kept.end(), Outranks<Candidate>);
    kept.back() = std::move(candidate);
    std::push_heap(kept.begin(), kept.end(), Outranks<Candidate>);
}

std::vector<RankedEntry> LargestEntries::Sorted(std::vector<Candidate> kept) {
    std::sort(kept.begin(), kept.end(), Outranks<Candidate>);
    std::vector<RankedEntry> ranked;
    ranked.reserve(kept.size());
    for (Candidate& candidate : kept) {
        ranked.push_back(std::move(candidate.entry));
    }
    return ranked;
}

std::vector<RankedEntry> LargestEntries::Files() const {
    return Sorted(files_);
}

std::vector<RankedEntry> LargestEntries::Directories() const {
    std::vector<Candidate> kept = directories_;
    for (Candidate& candidate : kept) {
        if (candidate.leftPath) {
            candidate.entry.path = candidate.leftPath->substr(0, candidate.leftLength);
        }
    }
    return Sorted(std::move(kept));
}

}  // namespace korvala
