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
    const unsigned workers = options.jobs == 0 ? OnlineProcessors() : options.jobs;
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
        // walk names the error a user sees with one job; the cache is warm by now.
        return false;
    }
}

}  // namespace

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryTree& tree) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    tree.EnterRoot(root);
    MakeTree(root, progress, separators, tree);
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryTree& tree) {
    TreeWalker(root, progress, separators, ScanTotals, tree).Walk();
}

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators) {
    RunScan(root, progress, separators, *SystemDirectoryTree());
}

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             const ScanOptions& options) {
    if (!ScannedOnSeveralThreads(root, progress, separators, options,
                                 [&root] { EnterScanRoot(root); })) {
        RunScan(root, progress, separators);
    }
}

void RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                               const Separators& separators, const ScanOptions& options) {
    if (!ScannedOnSeveralThreads(root, progress, separators, options, [] {})) {
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        MakeTree(root, progress, separators, *EnteredRootTree(root));
    }
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators) {
    MakeTree(root, progress, separators, *SystemDirectoryTree());
}

}  // namespace korvala
