/*
 * Adds each entry to the running figures before handing the call to the next sink, so an overflow
 * thrown while counting keeps that entry from going any further.
 */
#include "stream_figures.h"

#include "checked_math.h"

namespace korvala {

void StreamFigures::EnterDirectory(const EntryFacts& directory) {
    // The first directory entered is the root, which only sets the flag; a directory that arrives
    // through Entry is counted there.
    if (rootMet_) {
        Count(directory);
    }
    rootMet_ = true;
    if (next_ != nullptr) {
        next_->EnterDirectory(directory);
    }
}

void StreamFigures::Entry(const EntryFacts& entry) {
    Count(entry);
    if (next_ != nullptr) {
        next_->Entry(entry);
    }
}

void StreamFigures::Count(const EntryFacts& entry) {
    if (entry.mark == EntryMark::NotCounted) {
        return;
    }
    std::int64_t size = diskUsage_ ? entry.allocatedSize : entry.apparentSize;
    if (!entry.bytesCounted) {
        size = 0;
    }
    CheckedAdd(figures_.TotalSize, size);
    if (entry.kind == EntryKind::Directory) {
        CheckedIncrement(figures_.FolderCount);
    } else {
        CheckedAdd(figures_.FileBytes, size);
        CheckedIncrement(figures_.FileCount);
    }
    CheckedIncrement(figures_.ItemCount);
}

}  // namespace korvala
