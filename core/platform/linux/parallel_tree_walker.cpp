#include "parallel_tree_walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/checked_math.h"
#include "core/errors.h"
#include "core/forwarded_records.h"
#include "core/left_out_directories.h"
#include "core/parallel_scan.h"
#include "core/platform/linux/descriptor_budget.h"
#include "core/platform/linux/descriptor_plan.h"
#include "core/platform/linux/parallel_worker.h"
#include "core/platform/linux/thread_budget.h"
#include "core/platform/linux/walk_state.h"
#include "core/platform/linux/worker_threads.h"
#include "core/platform/open_file_limit.h"
#include "core/routed_links.h"
#include "core/scan_texts.h"
#include "core/walk_progress.h"

namespace korvala {

namespace {

// A worker's calls nest a few frames deep whatever the tree (its levels are on the heap), so a
// small stack does; 64 threads of the default 8 MiB would take half a gigabyte of address space.
constexpr std::size_t kWorkerStackBytes = std::size_t{512} << 10;

// A directory handed to another process, in a walk that orders its entries: where its record
// goes and its listing positions, on a line before its path.
std::string WithRecordKey(const WalkJob& job) {
    std::string text = std::to_string(job.recordParent) + ' ' + std::to_string(job.recordPosition);
    for (std::size_t i = 0; i < job.positions.size(); ++i) {
        text += (i == 0 ? ' ' : ',') + std::to_string(job.positions[i]);
    }
    return text + '\n' + job.path;
}

// The same, read back into `job`; throws EInOutError(EPROTO) for a text that is not one.
void ReadRecordKey(const std::string& text, WalkJob& job) {
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        throw EInOutError(EPROTO);
    }
    const char* at = text.data();
    const char* const stop = text.data() + end;
    const auto number = [&]() {
        std::uint64_t value = 0;
        const char* const begin = at;
        while (at < stop && *at >= '0' && *at <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(*at++ - '0');
        }
        if (at == begin) {
            throw EInOutError(EPROTO);
        }
        return value;
    };
    job.recordParent = number();
    ++at;
    job.recordPosition = static_cast<std::uint32_t>(number());
    while (at < stop) {
        ++at;  // the blank, then the commas
        job.positions.push_back(static_cast<std::uint32_t>(number()));
    }
    job.path = text.substr(end + 1);
}

// What the exchange sees of this process's walk. In a walk that orders its entries, `stage` is
// this process's ordered stage and takes what the others send, or `forwarded` carries this
// process's records to it.
class SharedPart : public SharedWalk {
public:
    SharedPart(WalkState& state, OrderedEntries* stage, ForwardedRecords* forwarded)
        : state_(state), stage_(stage), forwarded_(forwarded) {}

    bool Idle() override { return state_.Idle(); }
    bool Hungry() override { return state_.Hungry(); }
    bool Failed() override {
        if (state_.NoWorkerLeft()) {
            // Every thread started lacked the memory to begin, and this one is the exchange's.
            state_.Fail(std::make_exception_ptr(EInOutError(EAGAIN)));
        }
        return state_.Stopped();
    }
    void Wait(std::chrono::microseconds most) override { state_.WaitForHunger(most); }
    std::vector<std::string> GiveAway() override {
        std::vector<std::string> paths;
        for (WalkJob& job : state_.TakeHalf()) {
            // A descriptor it holds is closed here.
            paths.push_back(state_.Ordered() != nullptr ? WithRecordKey(job) : std::move(job.path));
        }
        return paths;
    }
    void Receive(std::vector<std::string> paths) override {
        for (std::string& path : paths) {
            WalkJob job;
            if (state_.Ordered() != nullptr) {
                ReadRecordKey(path, job);
            } else {
                job.path = std::move(path);
            }
            state_.Push(std::move(job));
        }
    }
    std::vector<char> TakeRecords() override {
        return forwarded_ != nullptr ? forwarded_->Take() : std::vector<char>();
    }
    void ReceiveRecords(const char* batch, std::size_t bytes) override {
        if (stage_ == nullptr) {
            return;
        }
        // A record that cannot be read, or held, fails this walk, which stops every other.
        try {
            const char* at = batch;
            const char* const end = batch + bytes;
            while (at < end) {
                stage_->Submit(DirectoryRecord::FromWire(at, end));
            }
        } catch (...) {
            state_.Fail(std::current_exception());
        }
    }
    std::vector<LinkBatch> TakeLinks(bool all) override {
        return state_.Routed() != nullptr ? state_.Routed()->Take(all) : std::vector<LinkBatch>();
    }
    void ReceiveLinks(const char* batch, std::size_t bytes) override {
        if (state_.Routed() == nullptr) {
            return;
        }
        // As a record: a batch that cannot be read, or a sum out of range, fails this walk.
        try {
            state_.Routed()->Receive(batch, bytes);
        } catch (...) {
            state_.Fail(std::current_exception());
        }
    }
    std::int64_t CountedItems() override { return state_.ProgressItems(); }
    std::int64_t CountedSize() override { return state_.ProgressSize(); }

private:
    WalkState& state_;
    OrderedEntries* const stage_;
    ForwardedRecords* const forwarded_;
};

// The emitting thread of a shared walk's ordered stage, while the calling thread runs the
// exchange: emits until the end, or until the walk stops; once `allCame` (the exchange found
// the walk over everywhere), a record still missing never comes. What the sink throws stops the
// walk.
void EmitShared(WalkState& state, OrderedEntries& ordered, const std::atomic<bool>& allCame) {
    constexpr std::chrono::milliseconds kLook{10};
    try {
        for (;;) {
            const bool came = allCame.load();
            if (ordered.Emit(std::chrono::steady_clock::now() + kLook) || state.Stopped()) {
                return;
            }
            if (came) {
                ordered.Stop();
                if (!ordered.Emit(std::chrono::steady_clock::time_point::max())) {
                    throw EInOutError(EIO);
                }
                return;
            }
        }
    } catch (...) {
        state.Fail(std::current_exception());
    }
}

// The walk as the calling thread waits for its end (core/walk_progress.h): when no thread started
// could begin, the calling thread walks with `spare` instead.
struct CallingThreadsWalk {
    WalkState& state;
    ParallelWorker& spare;

    bool Stopped() const { return state.Stopped(); }
    std::int64_t ProgressItems() const { return state.ProgressItems(); }
    std::int64_t ProgressSize() const { return state.ProgressSize(); }
    bool WaitForEnd(std::chrono::milliseconds interval) {
        switch (state.WaitForEnd(interval)) {
            case WalkState::Wait::Ended:
                return true;
            case WalkState::Wait::NobodyToWalk:
                // Every thread started lacked the memory to begin: this one walks with its own.
                state.Join();
                spare.Run();
                return false;
            case WalkState::Wait::Running:
                break;
        }
        return false;
    }
};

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
    WalkFrom(OpenRoot(root_));
}

void ParallelTreeWalker::WalkCurrentDirectory() {
    WalkFrom(OpenRoot("."));
}

void ParallelTreeWalker::WalkShared(WorkExchange& exchange, bool fromRoot) {
    WalkJob rootJob;
    try {
        // Only opened to go on from: the worker that takes the root lists it, in this process or
        // another, so that no directory is opened for listing twice.
        rootJob = OpenRoot(root_, false);
    } catch (...) {
        // The other processes wait for this one: it takes part until they have stopped.
        const std::exception_ptr error = std::current_exception();
        WalkState state(0, DescriptorPlan(1, 0));
        state.Fail(error);
        try {
            RunExchange(exchange, state, nullptr, nullptr);
        } catch (...) {
            // this walk's own error is the one thrown
        }
        std::rethrow_exception(error);
    }
    WalkFrom(std::move(rootJob), &exchange, fromRoot);
}

WalkJob ParallelTreeWalker::OpenRoot(const std::string& path, bool forListing) {
    WalkJob rootJob;
    int fd = forListing ? OpenPath(ops_, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -EACCES;
    if (fd == -EACCES) {
        rootJob.readable = false;  // a directory that cannot be read counts as empty
        fd = OpenPath(ops_, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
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
    rootFacts_ = RecordedEntry{{},
                               EntryKind::Directory,
                               true,
                               false,
                               0,
                               status.st_size,
                               std::int64_t{status.st_blocks} * 512,
                               status.st_dev,
                               status.st_ino,
                               static_cast<std::uint32_t>(status.st_nlink)};
    return rootJob;
}

void ParallelTreeWalker::WalkFrom(WalkJob rootJob, WorkExchange* exchange, bool fromRoot) {
    // A shared walk keeps more directories queued, so that a process asked for work has some to
    // give at once, and enough at a time that it is not asked again soon. Where one directory
    // holds all the work (a root of a thousand large ones), every process's work comes out of one
    // queue: with 32 rather than 128, 8 processes of 2 threads took a tenth longer on that tree.
    constexpr std::size_t kQueuedForOthers = 128;
    const DescriptorPlan plan(workers_, DescriptorBudget(), exchange ? kQueuedForOthers : 0);
    // Before the state, which points to it, and the threads, which use it.
    std::optional<OrderedEntries> ordered;
    std::optional<RoutedLinks> routed;
    WalkState state(plan.workers, plan);
    if (skipped_ && !exchange) {
        state.KeepGoing(root_);
    }
    std::optional<ForwardedRecords> forwarded;
    state.Count(rule_, rootJob.identity.device, leftOut_);
    // Processes on other machines give the same file system another device number.
    std::optional<SharedDevices> devices;
    const bool routesLinks = exchange && rule_.diskUsage && linkProcesses_ > 0 &&
                             entries_ == nullptr && forwardFrom_ == 0;
    if (exchange && (entries_ != nullptr || forwardFrom_ != 0 || routesLinks)) {
        devices.emplace(SharedDevices::FromMountTable());
        state.NameDevices(*devices);
        rootFacts_.device = devices->Name(rootFacts_.device);
    }
    if (routesLinks) {
        routed.emplace(linkProcess_, linkProcesses_);
        state.RouteLinks(*routed);
    }
    if (entries_ != nullptr) {
        ordered.emplace(*entries_, root_, rule_, heldBudget_);
        ordered->SetRoot(rootFacts_);
        state.Order(*ordered);
    } else if (exchange && forwardFrom_ != 0) {
        forwarded.emplace(forwardFrom_);
        state.Order(*forwarded);
    }
    std::atomic<bool> allCame{false};
    std::thread emitter;
    SharedRoot sharedRoot{-1, {}};
    UniqueFd sharedRootFd;
    bool exchangeRan = false;
    std::vector<std::unique_ptr<ParallelWorker>> workers;
    WorkerThreads threads(kWorkerStackBytes);
    ProgressLineBuilder progressLine(root_, separators_);
    WalkProgress offered(progress_, progressLine);
    try {
        if (exchange) {
            // Kept for opening the directories that other processes give by path.
            sharedRootFd = UniqueFd(fcntl(rootJob.fd.Get(), F_DUPFD_CLOEXEC, 0));
            if (!sharedRootFd.Valid()) {
                throw EInOutError(errno);
            }
            sharedRoot = SharedRoot{sharedRootFd.Get(), rootJob.identity};
            state.Share(sharedRoot);
        }
        if (fromRoot) {
            state.Push(exchange ? WalkJob{} : std::move(rootJob));  // "" is the root's path
        }
        MakeWorkers(state, plan.workers, static_cast<bool>(progress_) || exchange, workers);
        // With little address space, fewer threads, or none and this one alone.
        const unsigned room = ThreadBudget(plan.workers, kWorkerStackBytes);
        for (std::size_t i = 0; i < std::min<std::size_t>(room, workers.size()); ++i) {
            ParallelWorker* const one = workers[i].get();
            // A worker without the memory to begin is a thread refused.
            if (!threads.Start([one, &state] {
                    if (one->Prepare()) {
                        one->Run();
                    } else {
                        state.NeverStarted(1);
                    }
                })) {
                // No more threads to be had (a limit on processes, tasks or memory): the walk
                // goes on with those started, or on this thread alone.
                break;
            }
        }
        // With none started, this thread is the one worker.
        const auto started = std::max<unsigned>(static_cast<unsigned>(threads.Started()), 1);
        state.NeverStarted(plan.workers - started);
        if (threads.Started() == 0 && exchange) {
            throw EInOutError(EAGAIN);  // this thread is the exchange's
        } else if (threads.Started() == 0) {
            workers.front()->Run();
            if (ordered && !state.Stopped()) {
                CallingThreadsWalk walk{state, *workers.front()};
                EmitUntilTheEnd(walk, *ordered, progressInterval_, offered);
            }
        } else if (exchange) {
            exchangeRan = true;
            if (ordered) {
                emitter = std::thread(EmitShared, std::ref(state), std::ref(*ordered),
                                      std::cref(allCame));
            }
            RunExchange(*exchange, state, ordered ? &*ordered : nullptr,
                        forwarded ? &*forwarded : nullptr);
            allCame = true;
        } else if (ordered) {
            CallingThreadsWalk walk{state, *workers.front()};
            EmitUntilTheEnd(walk, *ordered, progressInterval_, offered);
        } else {
            // Without a sink there is nothing to show, only an end to wait for.
            CallingThreadsWalk walk{state, *workers.front()};
            ShowProgressUntilTheEnd(
                walk,
                progress_ ? progressInterval_ : std::chrono::milliseconds(std::chrono::hours(1)),
                offered);
        }
    } catch (...) {
        state.Fail(std::current_exception());
        if (exchange && !exchangeRan) {
            // Failed before the exchange began: it must still run, to stop the others.
            try {
                RunExchange(*exchange, state, nullptr, nullptr);
            } catch (...) {
                // this walk's own error is the one thrown
            }
        }
    }
    if (emitter.joinable()) {
        emitter.join();
    }
    if (forwarded) {
        forwarded->Stop();  // a worker still waiting to forward goes on, to its end
    }
    threads.Join();
    if (ordered) {
        peakHeld_ = ordered->PeakHeld();
    }
    if (const std::exception_ptr error = state.Error()) {
        KeepCountsOfFailedWalk(totals_, workers);
        std::rethrow_exception(error);
    }
    for (const auto& worker : workers) {
        AddCounts(totals_, worker->Counted());
    }
    if (routed) {
        // Files, each counted where its link was met; their bytes here, by their owner.
        CheckedAdd(totals_.TotalSize, routed->ReceivedBytes());
        CheckedAdd(totals_.FileBytes, routed->ReceivedBytes());
    }
    if (state.KeepsGoing()) {
        AddInWalkOrder(workers, *skipped_);
    }
    // The last entry's line, unless the periodic progress caught the walk already done.
    if (progress_ && !exchange && totals_.ItemCount > 1) {
        if (const std::string_view last =
                progressLine.Build(totals_.ItemCount - 1, totals_.TotalSize);
            last != offered.ShownLine()) {
            progress_(last);
        }
    }
}

void ParallelTreeWalker::MakeWorkers(WalkState& state, unsigned count, bool reportProgress,
                                     std::vector<std::unique_ptr<ParallelWorker>>& workers) {
    try {
        for (unsigned i = 0; i < count; ++i) {
            workers.push_back(std::make_unique<ParallelWorker>(state, ops_, reportProgress));
        }
    } catch (const std::bad_alloc&) {
        if (workers.empty()) {
            throw;
        }
    }
}

// Runs the exchange on this thread while the workers walk, and ends the walk when it returns;
// what it throws stops the workers.
void ParallelTreeWalker::RunExchange(WorkExchange& exchange, WalkState& state,
                                     OrderedEntries* stage, ForwardedRecords* forwarded) {
    SharedPart part(state, stage, forwarded);
    exchange.Run(part);
    state.End();
}

unsigned OnlineProcessors() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, DirectoryOps& ops,
                     std::chrono::milliseconds progressInterval, SkippedDirectories* skipped) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker walker(root, workers, progress, separators, ScanTotals, ops,
                              progressInterval);
    if (skipped) {
        walker.KeepGoing(*skipped);
    }
    walker.Walk();
}

void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, DirectoryOps& ops, const ScanOptions& options,
                     SkippedDirectories* skipped) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker walker(root, workers, progress, separators, ScanTotals, ops,
                              options.progressInterval);
    if (skipped) {
        walker.KeepGoing(*skipped);
    }
    walker.Count(options);
    walker.Walk();
}

void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot,
                   WorkExchange& exchange) {
    RunSharedScan(root, workers, fromRoot, exchange, SharedOrder{});
}

namespace {

// This process's part of a walk shared with others, into ScanTotals, the walker set up by
// `setUp` (its counting rule, and where its records or links go) before it starts.
template <typename SetUp>
void WalkSharedPart(const std::string& root, unsigned workers, bool fromRoot,
                    WorkExchange& exchange, const SetUp& setUp) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    RaiseOpenFileLimit();
    const ProgressSink none;
    const Separators separators{};  // the walker keeps a reference
    ParallelTreeWalker walker(root, workers, none, separators, ScanTotals, SystemDirectoryOps());
    setUp(walker);
    walker.WalkShared(exchange, fromRoot);
}

}  // namespace

void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot, WorkExchange& exchange,
                   const SharedOrder& order) {
    WalkSharedPart(root, workers, fromRoot, exchange, [&order](ParallelTreeWalker& walker) {
        walker.Count(ScanOptions{
            .counting = order.counting, .entries = order.entries, .leftOut = order.leftOut});
        if (order.entries == nullptr && order.origin != 0) {
            walker.ForwardRecords(order.origin);
        }
    });
}

void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot, WorkExchange& exchange,
                   const SharedCounting& counting) {
    WalkSharedPart(root, workers, fromRoot, exchange, [&counting](ParallelTreeWalker& walker) {
        walker.Count(ScanOptions{.counting = counting.counting});
        walker.RouteLinks(counting.process, counting.processes);
    });
}

void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers, const ScanOptions& options,
                     SkippedDirectories* skipped) {
    // The workers keep a descriptor for every level they can, as the one-thread walk does.
    RaiseOpenFileLimit();
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    ParallelTreeWalker walker(root, workers, progress, separators, ScanTotals, SystemDirectoryOps(),
                              options.progressInterval);
    if (skipped) {
        walker.KeepGoing(*skipped);
    }
    walker.Count(options);
    walker.WalkCurrentDirectory();
}

}  // namespace korvala
