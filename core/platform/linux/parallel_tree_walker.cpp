#include "parallel_tree_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/checked_math.h"
#include "core/counted_names.h"
#include "core/errors.h"
#include "core/parallel_scan.h"
#include "core/platform/linux/descriptor_budget.h"
#include "core/platform/linux/directory_identity.h"
#include "core/platform/linux/pseudo_file_systems.h"
#include "core/platform/linux/unique_fd.h"
#include "core/platform/open_file_limit.h"
#include "core/scan_texts.h"

namespace korvala {

namespace {

// A listed directory is opened without following a link that may have replaced it since.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Enough to go on from a directory that may be searched but not read.
constexpr int kEnterFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kListingBufferSize = std::size_t{32} << 10;
// A directory this deep is walked by the worker that found it: handing it over copies its path.
constexpr std::size_t kDeepestHandedOver = 1024;

using Identity = DirectoryIdentity;
using IdentityHash = DirectoryIdentityHash;
using Path = std::vector<Identity>;

struct Listed {
    ino_t inode;
    const char* name;
};

// The entries of a getdents64 buffer that are counted (IsCountedName), with their inode numbers
// for the order of the status calls.
void CountedNames(const char* buffer, long bytes, std::vector<Listed>& names) {
    names.clear();
    for (long offset = 0; offset < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        if (IsCountedName(entry->d_name)) {
            names.push_back(Listed{entry->d_ino, entry->d_name});
        }
    }
}

// How the descriptor budget is shared out. Each worker needs its current directory and up to two
// more for a moment (a subdirectory being opened, a level re-opened); queued directories hold
// one each; the rest is for the levels with subdirectories left to enter that the workers keep
// open to come back to, shared by all, so that one worker deep in a tree may keep many.
struct DescriptorPlan {
    unsigned workers;
    std::size_t queueCapacity;
    std::size_t heldLevels;

    DescriptorPlan(unsigned wanted, std::size_t budget) {
        constexpr std::size_t kPerWorker = 8;
        workers = static_cast<unsigned>(
            std::clamp<std::size_t>(budget / kPerWorker, 1, std::max(wanted, 1U)));
        queueCapacity = std::clamp<std::size_t>(2 * std::size_t{workers}, 1, budget / 4);
        const std::size_t reserved = queueCapacity + 3 * std::size_t{workers};
        heldLevels = budget > reserved ? budget - reserved : 0;
    }
};

// A directory one worker has opened and checked and another will walk.
struct Job {
    UniqueFd fd;
    Identity identity;
    bool readable = true;
    // The directories from the root down to its parent, for the loop guard.
    std::shared_ptr<const Path> above;
};

struct Counts {
    std::int64_t items = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    std::int64_t totalSize = 0;
    std::int64_t fileBytes = 0;
};

// What the workers share: the queue of directories handed over, the count of descriptors held on
// the workers' stacks, the first error, and the running figures for the progress line.
class WalkState {
public:
    WalkState(unsigned workers, const DescriptorPlan& plan)
        : busy_(workers), capacity_(plan.queueCapacity), heldLevels_(plan.heldLevels) {}

    // Whether a worker should hand a directory over: read on every directory entered, so it takes
    // no lock.
    bool WantsWork() const { return queued_.load(std::memory_order_relaxed) < capacity_; }

    void Push(Job job) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            queued_.store(queue_.size(), std::memory_order_relaxed);
        }
        wake_.notify_one();
    }

    // Called by a worker that has finished its job (or not yet begun): waits for the next one.
    // Returns false when the walk is over: every worker idle with nothing queued, or stopped.
    bool Take(Job& job) {
        std::unique_lock lock(mutex_);
        --busy_;
        for (;;) {
            if (Stopped()) {
                return false;
            }
            if (!queue_.empty()) {
                job = std::move(queue_.front());
                queue_.pop_front();
                queued_.store(queue_.size(), std::memory_order_relaxed);
                ++busy_;
                return true;
            }
            if (busy_ == 0) {
                finished_ = true;
                lock.unlock();
                wake_.notify_all();
                done_.notify_all();
                return false;
            }
            wake_.wait(lock);
        }
    }

    // Takes `count` workers that were never started off the busy ones, so that the walk ends
    // when those started are idle.
    void NeverStarted(unsigned count) {
        {
            const std::lock_guard lock(mutex_);
            busy_ -= count;
        }
        wake_.notify_all();
    }

    // Keeps the first error and stops every worker.
    void Fail(std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (!error_) {
                error_ = std::move(error);
            }
            stopped_.store(true, std::memory_order_relaxed);
        }
        wake_.notify_all();
        done_.notify_all();
    }
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
    std::exception_ptr Error() {
        const std::lock_guard lock(mutex_);
        return error_;
    }

    // Waits up to `interval` for the walk to end; true when it has.
    bool WaitForEnd(std::chrono::milliseconds interval) {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, interval, [this] { return finished_ || Stopped(); });
    }

    // Counts a descriptor a worker holds on its stack; false when that goes past the shared
    // allowance, and the worker is to give up one of its older ones.
    bool HoldLevel() { return held_.fetch_add(1, std::memory_order_relaxed) < heldLevels_; }
    void ReleaseLevel() { held_.fetch_sub(1, std::memory_order_relaxed); }

    void AddProgress(std::int64_t items, std::int64_t size) {
        items_.fetch_add(items, std::memory_order_relaxed);
        size_.fetch_add(size, std::memory_order_relaxed);
    }
    std::int64_t ProgressItems() const { return items_.load(std::memory_order_relaxed); }
    std::int64_t ProgressSize() const { return size_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    unsigned busy_;
    bool finished_ = false;
    std::exception_ptr error_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::size_t> queued_{0};
    const std::size_t capacity_;
    std::atomic<std::size_t> held_{0};
    const std::size_t heldLevels_;
    std::atomic<std::int64_t> items_{0};
    std::atomic<std::int64_t> size_{0};
};

// One thread of the walk: takes a directory from the queue and walks everything below it depth
// first, as TreeWalker does, but relative to descriptors instead of the current directory, and
// listing and status-calling a directory whole before it enters any of its subdirectories.
class Worker {
public:
    Worker(WalkState& state, DirectoryOps& ops, bool reportProgress)
        : state_(state), ops_(ops), reportProgress_(reportProgress) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { Unwind(); }

    // Walks jobs until the walk is over; an error goes to the shared state and stops the others.
    void Run() {
        try {
            Job job;
            while (state_.Take(job)) {
                WalkJob(std::move(job));
                Unwind();
            }
        } catch (...) {
            state_.Fail(std::current_exception());
        }
    }

    const Counts& Counted() const { return counts_; }

private:
    struct Subdirectory {
        std::size_t name;  // offset in names_
        Identity identity;
    };
    struct Level {
        UniqueFd fd;  // invalid once given up to stay inside the descriptor budget
        Identity identity;
        std::size_t begin;  // index in subdirectories_ of this level's first subdirectory
        std::size_t next;   // and of the next one to enter or hand over
        std::size_t end;    // and just past its last
        std::size_t namesBegin;
        std::shared_ptr<const Path> pathForJobs;  // made on the first hand-over from this level
    };

    void WalkJob(Job job) {
        above_ = std::move(job.above);
        onPath_.clear();
        onPath_.insert(above_->begin(), above_->end());
        PushLevel(std::move(job.fd), job.identity, job.readable);
        while (!levels_.empty() && !state_.Stopped()) {
            if (levels_.back().next == levels_.back().end) {
                Leave();
                continue;
            }
            HandOver();
            Level& top = levels_.back();
            if (top.next < top.end) {
                Enter(subdirectories_[top.next++]);  // a copy: entering may move the vector
            }
        }
    }

    // Enters a subdirectory of the deepest level: counted already, walked now unless it loops back
    // or holds a pseudo file system.
    void Enter(const Subdirectory subdirectory) {
        if (onPath_.contains(subdirectory.identity)) {
            return;  // the same directory as one being walked: a bind mount loops back
        }
        const std::size_t parent = levels_.size() - 1;
        bool readable = true;
        UniqueFd fd = OpenBelow(parent, names_.data() + subdirectory.name, readable);
        if (StaysOutside(fd.Get(), subdirectory.identity, levels_[parent].identity)) {
            return;
        }
        if (levels_[parent].next == levels_[parent].end) {
            ReleaseDescriptor(levels_[parent]);  // nothing left to open below it
        }
        PushLevel(std::move(fd), subdirectory.identity, readable);
    }

    // Opens a subdirectory of levels_[parent] for listing, or only to go on from when it may not
    // be read. Any other failure is the scan's error. When descriptors run out it gives up the
    // oldest this worker holds and tries again.
    UniqueFd OpenBelow(std::size_t parent, const char* name, bool& readable) {
        readable = true;
        int flags = kListFlags;
        for (;;) {
            const int fd = ops_.OpenAt(levels_[parent].fd.Get(), name, flags);
            if (fd >= 0) {
                return UniqueFd(fd);
            }
            if (fd == -EACCES && flags == kListFlags) {
                readable = false;
                flags = kEnterFlags;
                continue;
            }
            if ((fd == -EMFILE || fd == -ENFILE) && GiveUpOldestDescriptor(parent)) {
                continue;
            }
            ThrowInOut(fd);
        }
    }

    bool StaysOutside(int fd, const Identity& directory, const Identity& parent) {
        // Only a mount point can start another file system; the device number tells one for free.
        if (directory.device == parent.device) {
            return false;
        }
        struct statfs fileSystem {};
        if (const int result = ops_.StatFileSystem(fd, &fileSystem); result < 0) {
            ThrowInOut(result);
        }
        return IsPseudoFileSystem(static_cast<long>(fileSystem.f_type));
    }

    // Pushes a level for a directory just opened: lists it and status-calls its entries when it
    // is readable, and makes sure it may be searched, which entering it would have needed.
    void PushLevel(UniqueFd fd, Identity identity, bool readable) {
        const std::size_t begin = subdirectories_.size();
        const std::size_t namesBegin = names_.size();
        bool searched = false;
        if (readable) {
            searched = List(fd.Get());
        }
        if (!searched) {
            CheckSearchable(fd.Get());
        }
        levels_.push_back(Level{std::move(fd), identity, begin, begin, subdirectories_.size(),
                                namesBegin, nullptr});
        onPath_.insert(identity);
        if (!state_.HoldLevel()) {
            GiveUpOldestDescriptor(levels_.size() - 1);
        }
    }

    // Reads the whole listing of `fd`, counting every entry whose name does not begin with ".";
    // subdirectories are kept to enter afterwards. Returns whether any entry was status-called.
    bool List(int fd) {
        if (buffer_.empty()) {
            buffer_.resize(kListingBufferSize);
        }
        bool searched = false;
        for (;;) {
            const long bytes = ops_.ReadEntries(fd, buffer_.data(), buffer_.size());
            if (bytes == 0) {
                return searched;
            }
            if (bytes < 0) {
                ThrowInOut(bytes);  // a listing cut short must not pass for a complete one
            }
            const Counts before = counts_;
            CountedNames(buffer_.data(), bytes, listed_);
            // In the order of their inodes, which on most file systems is the order of the inode
            // table on disk and of the inodes in memory: fewer blocks to read, fewer cache misses.
            std::sort(listed_.begin(), listed_.end(),
                      [](const Listed& a, const Listed& b) { return a.inode < b.inode; });
            for (const Listed& entry : listed_) {
                Count(fd, entry.name);
            }
            searched = searched || !listed_.empty();
            if (reportProgress_) {
                state_.AddProgress(counts_.items - before.items,
                                   counts_.totalSize - before.totalSize);
            }
            if (state_.Stopped()) {
                return true;
            }
        }
    }

    void Count(int fd, const char* name) {
        struct stat status {};
        const int result = ops_.StatAt(fd, name, &status);
        if (result == -ENOENT) {
            return;  // removed since it was listed: as if listed a moment later
        }
        if (result < 0) {
            ThrowInOut(result);
        }
        const std::int64_t size = status.st_size;
        // A worker's sums are parts of the whole, so one that overflows means the whole does.
        CheckedAdd(counts_.totalSize, size);
        ++counts_.items;
        if (!S_ISDIR(status.st_mode)) {
            CheckedAdd(counts_.fileBytes, size);
            ++counts_.files;
            return;
        }
        ++counts_.folders;
        subdirectories_.push_back(Subdirectory{names_.size(), {status.st_dev, status.st_ino}});
        names_.insert(names_.end(), name, name + std::strlen(name) + 1);
    }

    // Entering a directory needs search permission; a status call of one of its entries proves
    // it, and when there was none to make, a status call of "." in it asks the same question.
    void CheckSearchable(int fd) {
        struct stat status {};
        if (const int result = ops_.StatAt(fd, ".", &status); result < 0) {
            ThrowInOut(result);
        }
    }

    // Pops the deepest level. A level with nothing left to enter needs no descriptor, so the
    // levels above may hold none: the descriptor of the deepest one left is carried up until a
    // level that still has subdirectories to enter, and that level is re-opened from it.
    void Leave() {
        Level& top = levels_.back();
        onPath_.erase(top.identity);
        if (top.fd.Valid()) {
            DropCarried();
            carried_ = std::move(top.fd);
            carriedFrom_ = levels_.size() - 1;
        }
        names_.resize(top.namesBegin);
        subdirectories_.resize(top.begin);
        levels_.pop_back();
        firstHeld_ = std::min(firstHeld_, levels_.size());
        handOverFrom_ = std::min(handOverFrom_, levels_.size());
        if (levels_.empty() || levels_.back().fd.Valid()) {
            DropCarried();
        } else if (levels_.back().next < levels_.back().end) {
            Reopen(levels_.back());
        }
    }

    // Goes up from the carried descriptor through ".." to `level`, and makes sure it is the
    // directory left, not whatever stands at that place now.
    void Reopen(Level& level) {
        constexpr std::size_t kMostPerCall = 1000;  // "../" each, well inside PATH_MAX
        std::size_t steps = carriedFrom_ - (levels_.size() - 1);
        UniqueFd fd = std::move(carried_);
        std::string up;
        while (steps > 0) {
            const std::size_t now = std::min(steps, kMostPerCall);
            up.clear();
            for (std::size_t i = 0; i < now; ++i) {
                up += i == 0 ? ".." : "/..";
            }
            const int above = ops_.OpenAt(fd.Get(), up.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (above < 0) {
                state_.ReleaseLevel();
                ThrowInOut(above);
            }
            fd = UniqueFd(above);
            steps -= now;
        }
        struct stat status {};
        const int result = ops_.Stat(fd.Get(), &status);
        if (result < 0 || Identity{status.st_dev, status.st_ino} != level.identity) {
            state_.ReleaseLevel();
            throw EInOutError(result < 0 ? -result : ENOENT);
        }
        level.fd = std::move(fd);  // counted in the allowance as the carried one was
        firstHeld_ = std::min(firstHeld_, levels_.size() - 1);
    }

    void DropCarried() {
        if (carried_.Valid()) {
            carried_.Reset();
            state_.ReleaseLevel();
        }
    }

    void ReleaseDescriptor(Level& level) {
        if (level.fd.Valid()) {
            level.fd.Reset();
            state_.ReleaseLevel();
        }
    }

    // Gives up the descriptor of the oldest level that holds one, never that of `keep` or a
    // deeper one. Returns false when there is none.
    bool GiveUpOldestDescriptor(std::size_t keep) {
        while (firstHeld_ < keep && !levels_[firstHeld_].fd.Valid()) {
            ++firstHeld_;
        }
        if (firstHeld_ >= keep) {
            return false;
        }
        levels_[firstHeld_].fd.Reset();
        state_.ReleaseLevel();
        ++firstHeld_;
        return true;
    }

    // While the queue runs low, hands over the directories of the shallowest levels still to be
    // entered: the largest pieces of work this worker has. The deepest level keeps one for itself,
    // so that a chain is never passed from worker to worker.
    void HandOver() {
        if (!state_.WantsWork()) {
            return;
        }
        for (std::size_t k = std::max(handOverFrom_, firstHeld_); k < levels_.size(); ++k) {
            if (above_->size() + k + 1 > kDeepestHandedOver) {
                return;
            }
            Level& level = levels_[k];
            const bool deepest = k + 1 == levels_.size();
            while (level.fd.Valid() && level.end - level.next > (deepest ? 1 : 0)) {
                if (!state_.WantsWork() || !HandOverOne(k)) {
                    return;
                }
            }
            if (!deepest && level.next == level.end && handOverFrom_ == k) {
                handOverFrom_ = k + 1;  // nothing left to enter here, and there never will be
            }
        }
    }

    bool HandOverOne(std::size_t k) {
        Level& level = levels_[k];
        const Subdirectory& subdirectory = subdirectories_[level.next];
        if (IsOnPathTo(k, subdirectory.identity)) {
            ++level.next;  // a loop: counted, not entered
            return true;
        }
        bool readable = true;
        int flags = kListFlags;
        int fd;
        while ((fd = ops_.OpenAt(level.fd.Get(), names_.data() + subdirectory.name, flags)) ==
                   -EACCES &&
               flags == kListFlags) {
            readable = false;
            flags = kEnterFlags;
        }
        if (fd == -EMFILE || fd == -ENFILE) {
            return false;  // left for this worker to enter when it comes to it
        }
        if (fd < 0) {
            ThrowInOut(fd);
        }
        UniqueFd opened(fd);
        ++level.next;
        if (StaysOutside(fd, subdirectory.identity, level.identity)) {
            return true;
        }
        if (!level.pathForJobs) {
            auto path = std::make_shared<Path>(*above_);
            for (std::size_t i = 0; i <= k; ++i) {
                path->push_back(levels_[i].identity);
            }
            level.pathForJobs = std::move(path);
        }
        state_.Push(Job{std::move(opened), subdirectory.identity, readable, level.pathForJobs});
        return true;
    }

    // Whether `identity` is one of the directories from the root down to levels_[k].
    bool IsOnPathTo(std::size_t k, const Identity& identity) const {
        for (std::size_t i = 0; i <= k; ++i) {
            if (levels_[i].identity == identity) {
                return true;
            }
        }
        return std::find(above_->begin(), above_->end(), identity) != above_->end();
    }

    // Drops whatever an ended or failed job left on the stack.
    void Unwind() {
        for (const Level& level : levels_) {
            if (level.fd.Valid()) {
                state_.ReleaseLevel();
            }
        }
        levels_.clear();
        subdirectories_.clear();
        names_.clear();
        DropCarried();
        firstHeld_ = 0;
        handOverFrom_ = 0;
    }

    WalkState& state_;
    DirectoryOps& ops_;
    const bool reportProgress_;
    Counts counts_;

    std::shared_ptr<const Path> above_;
    std::vector<Level> levels_;
    std::size_t firstHeld_ = 0;     // levels below this one hold no descriptor
    std::size_t handOverFrom_ = 0;  // levels below this one have nothing left to hand over
    UniqueFd carried_;              // the descriptor of a level left, for re-opening one above
    std::size_t carriedFrom_ = 0;   // the index that level had
    std::unordered_set<Identity, IdentityHash> onPath_;
    std::vector<Subdirectory> subdirectories_;
    std::vector<char> names_;
    std::vector<char> buffer_;
    std::vector<Listed> listed_;
};

// Adds one worker's figures to the scan's, as the one-thread walk would have: ItemCount ends one
// past the number of entries, and every field keeps to its range.
void AddCounts(ScanStatistics& totals, const Counts& counts) {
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
    Job rootJob;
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
    rootJob.identity = Identity{status.st_dev, status.st_ino};
    rootJob.above = std::make_shared<const Path>();

    const DescriptorPlan plan(workers_, DescriptorBudget());
    WalkState state(plan.workers, plan);
    state.Push(std::move(rootJob));
    std::vector<std::unique_ptr<Worker>> workers;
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
            workers.push_back(std::make_unique<Worker>(state, ops_, reportProgress));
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
