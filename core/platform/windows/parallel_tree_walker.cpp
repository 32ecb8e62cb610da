/*
 * Walks a directory tree with several workers that share one queue of directories, and sums their
 * counts once they are done. Walk queues the root, starts a thread per worker, and meanwhile uses
 * the calling thread to emit ordered entries or show progress. A failure on the calling thread
 * goes into the queue, and is rethrown only after the threads are joined. The RunParallelScan
 * functions reset ScanTotals and run one walker over it.
 */
#include "parallel_tree_walker.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/left_out_directories.h"
#include "core/walk_progress.h"
#include "long_path.h"
#include "parallel_worker.h"
#include "utf8.h"

namespace korvala {

// A request for 0 workers is raised to 1: Walk runs the first worker itself when no thread starts,
// and subtracts at least 1 from the number of workers.
ParallelTreeWalker::ParallelTreeWalker(std::string root, unsigned workers,
                                       const ProgressSink& progress, const Separators& separators,
                                       ScanStatistics& totals, FileCalls& calls,
                                       std::chrono::milliseconds progressInterval)
    : root_(std::move(root)),
      workers_(std::max(workers, 1U)),
      progressInterval_(progressInterval),
      progress_(progress),
      separators_(separators),
      totals_(totals),
      calls_(calls) {}

void ParallelTreeWalker::Walk() {
    // The root as a change of directory into it would take it: relative to the current
    // directory, with its "." and ".." resolved, of any length.
    const std::wstring full = FullPathOf(WideFromUtf8(root_));
    if (full.empty()) {
        throw EInOutError(static_cast<int>(GetLastError()));
    }
    // Before the workers, which point to it.
    std::optional<OrderedEntries> ordered;
    if (entries_ != nullptr) {
        ordered.emplace(*entries_, root_, settings_.rule, heldBudget_);
    }
    settings_.ordered = ordered ? &*ordered : nullptr;
    settings_.keepGoing = skipped_ != nullptr;
    WalkQueue<DirectoryJob> queue(workers_);
    DirectoryJob rootJob;
    rootJob.path = LongForm(full);
    rootJob.root = true;
    // Queued before any worker runs, so that there is a directory to take from the start.
    queue.Push(std::move(rootJob));

    std::vector<std::unique_ptr<ParallelWorker>> workers;
    std::vector<std::thread> threads;
    const bool reportProgress = static_cast<bool>(progress_);
    ProgressLineBuilder progressLine(root_, separators_);
    WalkProgress offered(progress_, progressLine);
    try {
        for (unsigned i = 0; i < workers_; ++i) {
            workers.push_back(
                std::make_unique<ParallelWorker>(queue, calls_, settings_, reportProgress));
        }
        for (auto& worker : workers) {
            try {
                // The reference is to the vector's element, which stays in place: all workers are
                // added before the first thread starts, and the threads are joined before the
                // vector goes.
                threads.emplace_back([&worker] { worker->Run(); });
            } catch (const std::system_error&) {
                // No more threads to be had: the walk goes on with those started, or on this
                // thread alone.
                break;
            }
        }
        // The calling thread stands in as one worker when no thread starts. Of 8 workers, 5
        // threads leave 3 never started, and no threads leave 7.
        const auto started = std::max<unsigned>(static_cast<unsigned>(threads.size()), 1);
        queue.NeverStarted(workers_ - started);
        // With no threads the whole walk runs here, and ordered entries are emitted after it.
        // Otherwise this thread emits or shows progress while the others walk, or goes straight to
        // joining them.
        if (threads.empty()) {
            workers.front()->Run();
            // Every record has come, unless the walk failed.
            if (ordered && !queue.Stopped() &&
                !ordered->Emit(std::chrono::steady_clock::time_point::max())) {
                throw EInOutError(EIO);
            }
        } else if (ordered) {
            EmitUntilTheEnd(queue, *ordered, progressInterval_, offered);
        } else if (reportProgress) {
            ShowProgressUntilTheEnd(queue, progressInterval_, offered);
        }
    } catch (...) {
        // Not thrown on from here: destroying a std::thread that is still joinable ends the
        // process, so the error waits in the queue until the joins below.
        queue.Fail(std::current_exception());
        if (ordered) {
            ordered->Stop();
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (ordered) {
        peakHeld_ = ordered->PeakHeld();
        spilled_ = ordered->SpilledRecords();
    }
    // The ordered entries are local to this call, while the settings belong to the walker; the
    // pointer must not outlive them, whichever way the call ends.
    settings_.ordered = nullptr;
    if (const std::exception_ptr error = queue.Error()) {
        // A failed walk still leaves its counts in the totals, but neither the skipped directories
        // nor a last progress line.
        KeepCountsOfFailedWalk(totals_, workers);
        std::rethrow_exception(error);
    }
    for (const auto& worker : workers) {
        AddCounts(totals_, worker->Counted());
    }
    if (skipped_ != nullptr) {
        AddInWalkOrder(workers, *skipped_);
    }
    // The last entry's line, unless the periodic progress caught the walk already done.
    if (progress_ && totals_.ItemCount > 1) {
        if (const std::string_view last =
                progressLine.Build(totals_.ItemCount - 1, totals_.TotalSize);
            last != offered.ShownLine()) {
            progress_(last);
        }
    }
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, FileCalls& calls,
                     std::chrono::milliseconds progressInterval) {
    // Clears what an earlier scan counted, then counts the root itself, which no listing names.
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker(root, workers, progress, separators, ScanTotals, calls, progressInterval)
        .Walk();
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, FileCalls& calls, const ScanOptions& options,
                     SkippedDirectories* skipped) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker walker(root, workers, progress, separators, ScanTotals, calls,
                              options.progressInterval);
    // Without a place to put skipped directories, the walker is not told to keep going. Both this
    // and the options must be set before Walk, which reads them as it starts.
    if (skipped != nullptr) {
        walker.KeepGoing(*skipped);
    }
    walker.Count(options);
    walker.Walk();
}

}  // namespace korvala
