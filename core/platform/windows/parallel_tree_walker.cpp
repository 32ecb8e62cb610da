/*
 * Runs one parallel walk: the root's path goes into a queue as the first job, worker threads take
 * jobs from it and add others, and the calling thread shows progress until the queue reports the
 * end. Each worker keeps its own counts, which are read only after the threads are joined. An
 * error from a worker or from this thread goes through the queue and is rethrown at the end.
 */
#include "parallel_tree_walker.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/scan_texts.h"
#include "core/walk_queue.h"
#include "long_path.h"
#include "parallel_worker.h"
#include "utf8.h"

namespace korvala {

// The sink, separators, totals and calls are kept as references and must outlive the walk; 0
// workers becomes 1.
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
    WalkQueue<DirectoryJob> queue(workers_);
    queue.Push(LongForm(full));

    std::vector<std::unique_ptr<ParallelWorker>> workers;
    std::vector<std::thread> threads;
    const bool reportProgress = static_cast<bool>(progress_);
    ProgressLineBuilder progressLine(root_, separators_);
    std::string shownLine;  // the newest line the periodic progress gave
    try {
        // All workers exist before the first thread starts, because each thread holds a reference
        // to an element of this vector, which must not grow after that.
        for (unsigned i = 0; i < workers_; ++i) {
            workers.push_back(std::make_unique<ParallelWorker>(queue, calls_, reportProgress));
        }
        for (auto& worker : workers) {
            try {
                threads.emplace_back([&worker] { worker->Run(); });
            } catch (const std::system_error&) {
                // No more threads to be had: the walk goes on with those started, or on this
                // thread alone.
                break;
            }
        }
        // The queue was built for workers_, so with 8 asked for and 5 started it is told of 3
        // missing. With no thread at all, `started` is 1 for the calling thread, which runs the
        // first worker itself.
        const auto started = std::max<unsigned>(static_cast<unsigned>(threads.size()), 1);
        queue.NeverStarted(workers_ - started);
        if (threads.empty()) {
            workers.front()->Run();
        } else if (reportProgress) {
            std::int64_t shown = 0;
            while (!queue.WaitForEnd(progressInterval_)) {
                const std::int64_t items = queue.ProgressItems();
                if (items != shown && items > 0) {
                    shown = items;
                    const auto ordinal =
                        static_cast<std::int32_t>(std::min<std::int64_t>(items, INT32_MAX));
                    shownLine = progressLine.Build(ordinal, queue.ProgressSize());
                    progress_(shownLine);
                }
            }
        }
    } catch (...) {
        // Catching here lets an exception from the sink still reach the joins below; destroying a
        // std::thread that is joinable would end the process.
        queue.Fail(std::current_exception());
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (const std::exception_ptr error = queue.Error()) {
        KeepCountsOfFailedWalk(totals_, workers);
        std::rethrow_exception(error);
    }
    for (const auto& worker : workers) {
        AddCounts(totals_, worker->Counted());
    }
    // The last entry's line, unless the periodic progress caught the walk already done.
    if (progress_ && totals_.ItemCount > 1) {
        if (const std::string_view last =
                progressLine.Build(totals_.ItemCount - 1, totals_.TotalSize);
            last != shownLine) {
            progress_(last);
        }
    }
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, FileCalls& calls,
                     std::chrono::milliseconds progressInterval) {
    ScanTotals = ScanStatistics{};
    // Starts at 1 before any entry is counted: 5 entries give 6 and a last line numbered 5, while
    // an empty root stays at 1 and gets no line.
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker(root, workers, progress, separators, ScanTotals, calls, progressInterval)
        .Walk();
}

}  // namespace korvala
