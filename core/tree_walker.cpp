#include "tree_walker.h"

#include <cstddef>

#include "checked_math.h"

namespace korvala {

TreeWalker::TreeWalker(std::string_view root, const ProgressSink& progress,
                       const Separators& separators, ScanStatistics& totals, DirectoryTree& tree)
    : progressLine_(root, separators), progress_(progress), totals_(totals), tree_(tree) {}

void TreeWalker::Walk() {
    tree_.ListCurrent();
    std::size_t depth = 1;
    DirectoryEntry entry;
    while (depth > 0) {
        if (!tree_.Next(entry)) {
            tree_.Leave();
            --depth;
        } else if (Count(entry) && tree_.Enter(entry)) {
            ++depth;
        }
    }
}

bool TreeWalker::Count(const DirectoryEntry& entry) {
    CheckedAdd(totals_.TotalSize, entry.size);
    if (progress_) {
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
