#include "parallel_tree_walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/checked_math.h"
#include "core/errors.h"
#include "core/parallel_scan.h"
#include "core/platform/linux/descriptor_budget.h"
#include "core/platform/linux/descriptor_plan.h"
#include "core/platform/linux/parallel_worker.h"
#include "core/platform/linux/walk_state.h"
#include "core/platform/open_file_limit.h"
#include "core/scan_texts.h"

namespace korvala {

namespace {

// Adds one worker's figures to the scan's, as the one-thread walk would have: ItemCount ends one
// past the number of entries, and every field keeps to its range.
void AddCounts(ScanStatistics& totals, const WorkerCounts& counts) {
    const auto add32 = [](std::int32_t& field, std::int64_t value) {
        std::int64_t sum = field;
        CheckedAdd(sum, value);
        if (sum > INT32_MAX) {
            throw EIntOverflow();
        }
        field = static_cast<std::int32_t>(sum);
    };
    add32(totals.ItemCount, counts.items);
    add32(totals.FileCount, counts.files);
    add32(totals.FolderCount, counts.folders);
    CheckedAdd(totals.TotalSize, counts.totalSize);
    CheckedAdd(totals.FileBytes, counts.fileBytes);
}

}  // namespace

ParallelTreeWalker::ParallelTreeWalker(std::string root, unsigned workers,
                                       const ProgressSink& progress, const Separators& separators,
                                       ScanStatistics& totals, DirectoryOps& ops,
                                       std::chrono::milliseconds progressInterval)
    : root_(std::move(root)),
      workers_(workers),
      progressInterval_(progressInterval),
      progress_(progress),
      separators_(separators),
      totals_(totals),
      ops_(ops) {}

void ParallelTreeWalker::Walk() {
    WalkJob rootJob;
    int fd = OpenPath(ops_, root_, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -EACCES) {
        rootJob.readable = false;  // a directory that cannot be read counts as empty
        fd = OpenPath(ops_, root_, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        ThrowInOut(fd);
    }
    rootJob.fd = UniqueFd(fd);
    struct stat status {};
    if (const int result = ops_.Stat(fd, &status); result < 0) {
        ThrowInOut(result);
    }
    rootJob.identity = DirectoryIdentity{status.st_dev, status.st_ino};
    rootJob.above = std::make_shared<const DirectoryPath>();

    const DescriptorPlan plan(workers_, DescriptorBudget());
    WalkState state(plan.workers, plan);
    state.Push(std::move(rootJob));
    std::vector<std::unique_ptr<ParallelWorker>> workers;
    std::vector<std::thread> threads;
    const bool reportProgress = static_cast<bool>(progress_);
    ProgressLineBuilder progressLine(root_, separators_);
    const auto lineFor = [&](std::int64_t items, std::int64_t size) {
        const std::int64_t ordinal = std::min<std::int64_t>(items, INT32_MAX);
        return progressLine.Build(static_cast<std::int32_t>(ordinal), size);
    };
    std::string shownLine;  // the newest line the periodic progress gave
    try {
        for (unsigned i = 0; i < plan.workers; ++i) {
            workers.push_back(std::make_unique<ParallelWorker>(state, ops_, reportProgress));
        }
        for (auto& worker : workers) {
            try {
                threads.emplace_back([&worker] { worker->Run(); });
            } catch (const std::system_error&) {
                // No more threads to be had (a limit on processes or tasks): the walk goes on
                // with those started, or on this thread alone.
                break;
            }
        }
        // With none started, this thread is the one worker.
        const auto started = std::max<unsigned>(static_cast<unsigned>(threads.size()), 1);
        state.NeverStarted(plan.workers - started);
        if (threads.empty()) {
            workers.front()->Run();
        } else if (reportProgress) {
            std::int64_t shown = 0;
            while (!state.WaitForEnd(progressInterval_)) {
                const std::int64_t items = state.ProgressItems();
                if (items != shown && items > 0) {
                    shown = items;
                    shownLine = lineFor(items, state.ProgressSize());
                    progress_(shownLine);
                }
            }
        }
    } catch (...) {
        state.Fail(std::current_exception());
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (const std::exception_ptr error = state.Error()) {
        for (const auto& worker : workers) {
            try {
                AddCounts(totals_, worker->Counted());
            } catch (const EIntOverflow&) {
                // figures of a failed scan: what fits is kept
            }
        }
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

unsigned OnlineProcessors() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, DirectoryOps& ops,
                     std::chrono::milliseconds progressInterval) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker(root, workers, progress, separators, ScanTotals, ops, progressInterval)
        .Walk();
}

void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers,
                     std::chrono::milliseconds progressInterval) {
    // The workers keep a descriptor for every level they can, as the one-thread walk does.
    RaiseOpenFileLimit();
    RunParallelScan(root, workers, progress, separators, SystemDirectoryOps(), progressInterval);
}

}  // namespace korvala
