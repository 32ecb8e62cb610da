#include "depth_lines.h"

namespace korvala {

void DepthLines::EnterDirectory(const EntryFacts& directory) {
    totals_.Enter(directory);
    if (totals_.Depth() <= maximum_) {
        openLines_.push_back(lines_.size());
        lines_.push_back(DepthLine{{}, totals_.Path()});
    }
}

void DepthLines::Entry(const EntryFacts& entry) {
    totals_.Add(entry);
    // A directory counted but not entered is a directory at its depth all the same.
    if (entry.kind == EntryKind::Directory && entry.mark != EntryMark::NotCounted &&
        totals_.Depth() + 1 <= maximum_) {
        lines_.push_back(DepthLine{{}, totals_.PathOf(entry.name)});
    }
}

void DepthLines::LeaveDirectory() {
    const bool kept = totals_.Depth() <= maximum_;
    const SubtreeFigures below = totals_.Leave();
    if (kept) {
        lines_[openLines_.back()].below = below;
        openLines_.pop_back();
    }
}

}  // namespace korvala
