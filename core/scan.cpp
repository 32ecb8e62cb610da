#include "scan.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "current_directory.h"
#include "parallel_scan.h"
#include "platform/directory_tree.h"
#include "resumed_entries.h"
#include "scan_totals.h"
#include "tree_walker.h"

namespace korvala {

namespace {

// Enters the root with `enter` and walks it on `options.jobs` threads: true when that walk was
// complete, with what it left out in `skipped` when keeping going. False when one thread is asked
// for, or when anything failed, and the one-thread walk is to scan the tree again from the start;
// `passed` then holds how many calls the entry sink had had, which that walk does not make again.
// What the entry sink throws is thrown: a second walk would meet it too.
bool ScannedOnSeveralThreads(const std::string& root, const ProgressSink& progress,
                             const Separators& separators, const ScanOptions& options,
                             const std::function<void()>& enter, SkippedDirectories& skipped,
                             std::uint64_t& passed) {
    passed = 0;
    const unsigned workers = WalkThreads(options);
    if (workers <= 1) {
        return false;
    }
    // Counts the calls the sink has had, and tells whether it threw.
    std::optional<ResumedEntries> counted;
    try {
        enter();
        // Keeping going, the parallel walk leaves out what one thread would and lists it in that
        // walk's order.
        ScanOptions parallel = options;
        if (options.entries != nullptr) {
            parallel.entries = &counted.emplace(*options.entries);
        }
        RunParallelScan(root, progress, separators, workers, parallel,
                        options.keepGoing ? &skipped : nullptr);
        return true;
    } catch (const std::exception&) {
        if (counted && counted->SinkFailed()) {
            throw;
        }
        // Which of two bad directories a worker meets first is chance, and a parallel walk may
        // also run short of what one thread needs less of (descriptors, memory). The one-thread
        // walk names the error a user sees with one job; the cache is warm by now.
        skipped.clear();
        passed = counted ? counted->Calls() : 0;
        if (counted && counted->Summarized()) {
            options.entries->Restart();
            passed = 0;
        }
        return false;
    }
}

// The options of the one-thread walk after a walk on several threads that had passed `passed`
// calls on to the entry sink: the same, with the sink behind `resumed`, which leaves them out.
ScanOptions ResumedOptions(const ScanOptions& options, std::uint64_t passed,
                           std::optional<ResumedEntries>& resumed) {
    ScanOptions oneThread = options;
    if (options.entries != nullptr && passed > 0) {
        oneThread.entries = &resumed.emplace(*options.entries, passed);
    }
    return oneThread;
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
    std::uint64_t passed = 0;
    if (!ScannedOnSeveralThreads(
            root, progress, separators, options, [&root] { EnterScanRoot(root); }, skipped,
            passed)) {
        std::optional<ResumedEntries> resumed;
        RunScan(root, progress, separators, *SystemDirectoryTree(),
                options.keepGoing ? &skipped : nullptr, ResumedOptions(options, passed, resumed));
    }
    return skipped;
}

SkippedDirectories RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                                             const Separators& separators,
                                             const ScanOptions& options) {
    SkippedDirectories skipped;
    std::uint64_t passed = 0;
    if (!ScannedOnSeveralThreads(
            root, progress, separators, options, [] {}, skipped, passed)) {
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        std::optional<ResumedEntries> resumed;
        MakeTree(root, progress, separators, *EnteredRootTree(root),
                 options.keepGoing ? &skipped : nullptr, ResumedOptions(options, passed, resumed));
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
