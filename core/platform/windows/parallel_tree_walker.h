#pragma once

#include <chrono>
#include <string>

#include "core/scan.h"
#include "core/scan_totals.h"
#include "file_calls.h"

namespace korvala {

// Walks the tree below `root` on several threads (ParallelWorker) and adds what it counts to
// `totals`: the same entries, sizes and figures as the one-thread walk (WindowsDirectoryTree)
// under the same rules (listing.h). No thread changes the current directory; every directory is
// entered and listed by its full path in the "\\?\" form, so depth past MAX_PATH and names that a
// path would alter need nothing of their own. Memory is the queue of handed-over paths and, for
// each worker, the names still to enter on its way down, never the tree.
//
// Entries are counted in no fixed order, so there is no progress line per entry: while the walk
// runs, `progress` receives a line with the number of entries counted so far and their total size
// at most every `progressInterval`, always on the calling thread, and the line of the last entry
// when the walk is complete (the same line as the one-thread walk's last). The first error any
// worker meets stops every worker; Walk then throws it, with `totals` holding what the workers
// had counted.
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

private:
    std::string root_;
    unsigned workers_;
    std::chrono::milliseconds progressInterval_;
    const ProgressSink& progress_;
    const Separators& separators_;
    ScanStatistics& totals_;
    FileCalls& calls_;
};

// RunScan with the walk spread over `workers` threads (at least 2) on `calls`: resets ScanTotals
// and walks `root` with ParallelTreeWalker. The current directory is left as it was. The portable
// RunParallelScan of core/parallel_scan.h comes here with the system's own calls.
void RunParallelScan(
    const std::string& root, unsigned workers, const ProgressSink& progress,
    const Separators& separators, FileCalls& calls,
    std::chrono::milliseconds progressInterval = ParallelTreeWalker::kDefaultProgressInterval);

}  // namespace korvala
