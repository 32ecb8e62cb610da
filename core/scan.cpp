#include "scan.h"

#include <exception>

#include "parallel_scan.h"
#include "platform/directory_tree.h"
#include "scan_totals.h"
#include "tree_walker.h"

namespace korvala {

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
    SystemDirectoryTree()->EnterRoot(root);
    RunScanOfCurrentDirectory(root, progress, separators, options);
}

void RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                               const Separators& separators, const ScanOptions& options) {
    const unsigned workers = options.jobs == 0 ? OnlineProcessors() : options.jobs;
    if (workers > 1) {
        try {
            RunParallelScan(root, progress, separators, workers, options.progressInterval);
            return;
        } catch (const std::exception&) {
            // Which of two bad directories a worker meets first is chance, and a parallel walk
            // may also run short of what one thread needs less of (descriptors, memory). The
            // one-thread walk names the error a user sees with one job; the cache is warm by now.
        }
    }
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    MakeTree(root, progress, separators);
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators) {
    MakeTree(root, progress, separators, *SystemDirectoryTree());
}

}  // namespace korvala
