/*
 * Drives a DirectoryTree through a depth-first walk. Walk takes entries from the current listing,
 * Count adds each to the caller's totals and reports it, and Enter opens the directories. A
 * listing with no entries left is closed and the walk resumes in its parent's.
 */
#include "tree_walker.h"

#include <cstddef>

#include "checked_math.h"

namespace korvala {

TreeWalker::TreeWalker(std::string_view root, const ProgressSink& progress,
                       const Separators& separators, ScanStatistics& totals, DirectoryTree& tree,
                       SkippedDirectories* skipped)
    : progressLine_(root, separators),
      progress_(progress),
      totals_(totals),
      tree_(tree),
      skipped_(skipped) {}

void TreeWalker::Walk() {
    tree_.ListCurrent();
    // The root's listing is open; each directory entered adds one and each Leave takes one off.
    std::size_t depth = 1;
    DirectoryEntry entry;
    while (depth > 0) {
        if (!tree_.Next(entry)) {
            tree_.Leave();
            --depth;
        } else if (Count(entry) && Enter(entry)) {
            ++depth;
        }
    }
}

bool TreeWalker::Enter(const DirectoryEntry& entry) {
    if (skipped_ == nullptr) {
        return tree_.Enter(entry);
    }
    try {
        return tree_.Enter(entry);
    } catch (const EInOutError& error) {
        // The tree is as it was before the call: the walk goes on with the next entry.
        skipped_->push_back(error);
        return false;
    }
}

bool TreeWalker::Count(const DirectoryEntry& entry) {
    CheckedAdd(totals_.TotalSize, entry.size);
    if (progress_) {
        // TotalSize is raised before this line and ItemCount after it: starting from 0 and 1, a
        // first entry of 512 bytes shows ordinal 1 and size 512.
        progress_(progressLine_.Build(totals_.ItemCount, totals_.TotalSize));
    }
    if (!entry.isDirectory) {
        CheckedAdd(totals_.FileBytes, entry.size);
        CheckedIncrement(totals_.FileCount);
    }
    CheckedIncrement(totals_.ItemCount);
    if (entry.isDirectory) {
        CheckedIncrement(totals_.FolderCount);
    }
    return entry.isDirectory;
}

}  // namespace korvala
