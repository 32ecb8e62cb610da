#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ordered_entries.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "core/walk_queue.h"
#include "file_calls.h"
#include "parallel_worker.h"

namespace korvala {

// Walks the tree below `root` on several threads (ParallelWorker) and adds what it counts to
// `totals`: the same entries, sizes and figures as the one-thread walk (WindowsDirectoryTree)
// under the same rules (listing.h), and, given an entry sink (Count), the same calls of it in the
// same order. No thread changes the current directory; every directory is entered and listed by
// its full path in the "\\?\" form, so depth past MAX_PATH and names that a path would alter need
// nothing of their own. Memory is the queue of handed-over paths and, for each worker, the names
// still to enter on its way down, never the tree; with an entry sink, also the ordered stage's
// records (core/ordered_entries.h), held within its budget.
//
// Entries are counted in no fixed order, so there is no progress line per entry: while the walk
// runs, `progress` receives a line with the number of entries counted so far and their total size
// at most every `progressInterval`, always on the calling thread, and the line of the last entry
// when the walk is complete (the same line as the one-thread walk's last). The first error any
// worker meets stops every worker; Walk then throws it, with `totals` holding what the workers
// had counted. A walk that keeps going leaves a directory it cannot enter out instead, where the
// one-thread walk that keeps going leaves it out, and lists them all in that walk's order.
class ParallelTreeWalker {
public:
    static constexpr std::chrono::milliseconds kDefaultProgressInterval{50};

    // `workers` is how many threads walk; when the system gives no more threads the walk goes on
    // with those started, or on the calling thread.
    ParallelTreeWalker(std::string root, unsigned workers, const ProgressSink& progress,
                       const Separators& separators, ScanStatistics& totals, FileCalls& calls,
                       std::chrono::milliseconds progressInterval = kDefaultProgressInterval);
    ParallelTreeWalker(const ParallelTreeWalker&) = delete;
    ParallelTreeWalker& operator=(const ParallelTreeWalker&) = delete;

    // Throws EInOutError or EIntOverflow; an overflow is raised exactly when the one-thread walk
    // would raise it on the same tree, as the sums of all workers are checked against the same
    // ranges.
    void Walk();

    // Makes Walk keep going, as the one-thread walk does given `skipped`: a directory that cannot
    // be entered or opened for listing is counted as a folder, left out, and added to `skipped`
    // when the walk is complete, in the order the one-thread walk meets them.
    void KeepGoing(SkippedDirectories& skipped) { skipped_ = &skipped; }
    // Makes Walk count as `options.counting` says, pass over the files of `options.leftOut`, and,
    // given `options.entries`, call it for every entry in the one-thread walk's order, on the
    // calling thread, through an ordered stage that holds at most `heldBudget` bytes of records
    // ahead of their turn. Without them, the walk is as before.
    void Count(const ScanOptions& options, std::size_t heldBudget = OrderedEntries::kHeldBudget) {
        settings_.rule = options.counting;
        settings_.leftOut = options.leftOut;
        entries_ = options.entries;
        heldBudget_ = heldBudget;
    }
    // The most bytes of records the ordered stage held ahead of their turn, and how many it wrote
    // to its temporary file, in the last walk.
    std::size_t PeakHeld() const { return peakHeld_; }
    std::size_t SpilledRecords() const { return spilled_; }

private:
    std::string root_;
    unsigned workers_;
    std::chrono::milliseconds progressInterval_;
    const ProgressSink& progress_;
    const Separators& separators_;
    ScanStatistics& totals_;
    FileCalls& calls_;
    SkippedDirectories* skipped_ = nullptr;
    WalkSettings settings_;
    EntrySink* entries_ = nullptr;
    std::size_t heldBudget_ = OrderedEntries::kHeldBudget;
    std::size_t peakHeld_ = 0;
    std::size_t spilled_ = 0;
};

// RunScan with the walk spread over `workers` threads (at least 2) on `calls`: resets ScanTotals
// and walks `root` with ParallelTreeWalker. The current directory is left as it was. The portable
// RunParallelScan of core/parallel_scan.h comes here with the system's own calls.
void RunParallelScan(
    const std::string& root, unsigned workers, const ProgressSink& progress,
    const Separators& separators, FileCalls& calls,
    std::chrono::milliseconds progressInterval = ParallelTreeWalker::kDefaultProgressInterval);

// The same, counting as `options.counting` says and feeding `options.entries` when given, in the
// one-thread walk's order, and keeping going into `skipped` when given; `options.jobs` is not
// looked at.
void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, FileCalls& calls, const ScanOptions& options,
                     SkippedDirectories* skipped = nullptr);

}  // namespace korvala
