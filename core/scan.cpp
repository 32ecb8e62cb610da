#include "scan.h"

#include <exception>
#include <functional>

#include "current_directory.h"
#include "parallel_scan.h"
#include "platform/directory_tree.h"
#include "scan_totals.h"
#include "tree_walker.h"

namespace korvala {

namespace {

// Enters the root with `enter` and walks it on `options.jobs` threads: true when that walk was
// complete. False when one thread is asked for, or when anything failed, and the one-thread walk
// is to scan the tree again from the start.
bool ScannedOnSeveralThreads(const std::string& root, const ProgressSink& progress,
                             const Separators& separators, const ScanOptions& options,
                             const std::function<void()>& enter) {
    const unsigned workers = WalkThreads(options);
    if (workers <= 1) {
        return false;
    }
    try {
        enter();
        RunParallelScan(root, progress, separators, workers, options.progressInterval);
        return true;
    } catch (const std::exception&) {
        // Which of two bad directories a worker meets first is chance, and a parallel walk may
        // also run short of what one thread needs less of (descriptors, memory). The one-thread
        // walk names the error a user sees with one job; the cache is warm by now. Keeping going,
        // it also names every directory left out, in its own order: the workers visit a
        // directory's entries in the order of their inodes and hand directories over to each
        // other, so theirs is no order a user could check against one thread.
        return false;
    }
}

}  // namespace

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
    if (!ScannedOnSeveralThreads(root, progress, separators, options,
                                 [&root] { EnterScanRoot(root); })) {
        RunScan(root, progress, separators, *SystemDirectoryTree(),
                options.keepGoing ? &skipped : nullptr);
    }
    return skipped;
}

SkippedDirectories RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                                             const Separators& separators,
                                             const ScanOptions& options) {
    SkippedDirectories skipped;
    if (!ScannedOnSeveralThreads(root, progress, separators, options, [] {})) {
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        MakeTree(root, progress, separators, *EnteredRootTree(root),
                 options.keepGoing ? &skipped : nullptr);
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
