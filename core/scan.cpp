#include "scan.h"

#include <exception>

#include "parallel_scan.h"
#include "platform/directory_tree.h"
#include "scan_totals.h"
#include "tree_walker.h"

namespace korvala {

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryTree& tree, SkippedDirectories* skipped) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    tree.EnterRoot(root);
    MakeTree(root, progress, separators, tree, skipped);
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryTree& tree, SkippedDirectories* skipped) {
    TreeWalker(root, progress, separators, ScanTotals, tree, skipped).Walk();
}

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators) {
    RunScan(root, progress, separators, *SystemDirectoryTree());
}

SkippedDirectories RunScan(const std::string& root, const ProgressSink& progress,
                           const Separators& separators, const ScanOptions& options) {
    SkippedDirectories skipped;
    SkippedDirectories* const keptOut = options.keepGoing ? &skipped : nullptr;
    const unsigned workers = WalkThreads(options);
    if (workers <= 1) {
        RunScan(root, progress, separators, *SystemDirectoryTree(), keptOut);
        return skipped;
    }
    try {
        RunParallelScan(root, progress, separators, workers, options.progressInterval);
    } catch (const std::exception&) {
        // Which of two bad directories a worker meets first is chance, and a parallel walk may
        // also run short of what one thread needs less of (descriptors, memory). The one-thread
        // walk names the error a user sees with one job; the cache is warm by now. Keeping going,
        // it also names every directory left out, in its own order: the workers visit a
        // directory's entries in the order of their inodes and hand directories over to each
        // other, so theirs is no order a user could check against one thread.
        RunScan(root, progress, separators, *SystemDirectoryTree(), keptOut);
    }
    return skipped;
}

unsigned WalkThreads(const ScanOptions& options) {
    return options.jobs == 0 ? OnlineProcessors() : options.jobs;
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators) {
    MakeTree(root, progress, separators, *SystemDirectoryTree());
}

}  // namespace korvala
