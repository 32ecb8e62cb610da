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

// Whether the system's parallel walk gives what `options` ask for. It counts by the default rule
// and reports no entries; a scan that asks for more is walked on one thread, whatever the job
// count, until the parallel walk gives the same stream and figures.
bool ParallelWalkServes(const ScanOptions& options) {
    return options.entries == nullptr && options.counting == CountingRule{} &&
           options.leftOut.empty();
}

// Enters the root with `enter` and walks it on `options.jobs` threads: true when that walk was
// complete, with what it left out in `skipped` when keeping going. False when one thread is asked
// for, or when anything failed, and the one-thread walk is to scan the tree again from the start.
bool ScannedOnSeveralThreads(const std::string& root, const ProgressSink& progress,
                             const Separators& separators, const ScanOptions& options,
                             const std::function<void()>& enter, SkippedDirectories& skipped) {
    const unsigned workers = WalkThreads(options);
    if (workers <= 1 || !ParallelWalkServes(options)) {
        return false;
    }
    try {
        enter();
        // Keeping going, the Linux walk leaves out what one thread would and lists it in that
        // walk's order; the Windows walk cannot, and ends at the first directory left out.
        RunParallelScan(root, progress, separators, workers, options.progressInterval,
                        options.keepGoing ? &skipped : nullptr);
        return true;
    } catch (const std::exception&) {
        // Which of two bad directories a worker meets first is chance, and a parallel walk may
        // also run short of what one thread needs less of (descriptors, memory). The one-thread
        // walk names the error a user sees with one job; the cache is warm by now. Keeping going
        // on a walk that cannot, it also names every directory left out, in its own order.
        skipped.clear();
        return false;
    }
}

}  // namespace

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryTree& tree, SkippedDirectories* skipped, const ScanOptions& options) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    tree.SetCountingRule(options.counting);
    tree.EnterRoot(root);
    MakeTree(root, progress, separators, tree, skipped, options);
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryTree& tree, SkippedDirectories* skipped, const ScanOptions& options) {
    TreeWalker(root, progress, separators, ScanTotals, tree, skipped, options).Walk();
}

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators) {
    RunScan(root, progress, separators, *SystemDirectoryTree());
}

SkippedDirectories RunScan(const std::string& root, const ProgressSink& progress,
                           const Separators& separators, const ScanOptions& options) {
    SkippedDirectories skipped;
    if (!ScannedOnSeveralThreads(
            root, progress, separators, options, [&root] { EnterScanRoot(root); }, skipped)) {
        RunScan(root, progress, separators, *SystemDirectoryTree(),
                options.keepGoing ? &skipped : nullptr, options);
    }
    return skipped;
}

SkippedDirectories RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                                             const Separators& separators,
                                             const ScanOptions& options) {
    SkippedDirectories skipped;
    if (!ScannedOnSeveralThreads(
            root, progress, separators, options, [] {}, skipped)) {
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        MakeTree(root, progress, separators, *EnteredRootTree(root),
                 options.keepGoing ? &skipped : nullptr, options);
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
