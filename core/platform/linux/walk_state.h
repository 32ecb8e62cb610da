#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/linux/descriptor_plan.h"
#include "core/platform/linux/directory_identity.h"
#include "core/platform/linux/unique_fd.h"

namespace korvala {

// The directories from the root down to some directory, for the loop guard.
using DirectoryPath = std::vector<DirectoryIdentity>;

// Where a directory stands in its parent's listing, and in its parent's, and so on up to the
// root: the index of its entry among those of the listing (across every getdents call, before
// any sort), one for each directory below the root. Compared as words, two of them come in the
// order the one-thread walk, depth first and pre-order in listing order, meets the directories.
using ListingPositions = std::vector<std::uint32_t>;

// A directory one worker has opened and checked and another will walk.
struct WalkJob {
    UniqueFd fd;
    DirectoryIdentity identity;
    bool readable = true;
    // The directories from the root down to its parent.
    std::shared_ptr<const DirectoryPath> above;
    // Its path below the root ("a/b"), kept only while the walk is shared with other processes,
    // which find it by that path, or keeps going, and names a directory it leaves out. A job
    // given by another has no descriptor yet: the worker that takes it opens it from the root.
    std::string path;
    // Its positions, kept only while the walk keeps going; empty for the root.
    ListingPositions positions;
};

// The root of a walk shared with walks in other processes, from which a worker opens the
// directories they give by path.
struct SharedRoot {
    int fd;  // O_PATH
    DirectoryIdentity identity;
};

// What the workers of a parallel walk share: the queue of directories handed over, the count of
// descriptors held on the workers' stacks, the first error, and the running figures for the
// progress line.
class WalkState {
public:
    WalkState(unsigned workers, const DescriptorPlan& plan);
    WalkState(const WalkState&) = delete;
    WalkState& operator=(const WalkState&) = delete;

    // Whether a worker should hand a directory over: read on every directory entered, so it takes
    // no lock.
    bool WantsWork() const { return queued_.load(std::memory_order_relaxed) < capacity_; }

    void Push(WalkJob job);

    // Called by a worker that has finished its job (or not yet begun): waits for the next one.
    // Returns false when the walk is over: every worker idle with nothing queued, or stopped. A
    // shared walk is over only when End is called; its idle workers wait for work until then.
    bool Take(WalkJob& job);

    // Makes the walk of `root` (as the progress line names it) count a directory it cannot enter
    // and go on without it, as the one-thread walk that keeps going does; before any worker
    // starts. Each worker keeps what it left out.
    void KeepGoing(const std::string& root) {
        keepGoing_ = true;
        root_ = root;
    }
    bool KeepsGoing() const { return keepGoing_; }
    // The root, as KeepGoing named it.
    const std::string& Root() const { return root_; }

    // Makes this walk one part of a walk shared with other processes; before any worker starts.
    void Share(const SharedRoot& root) { shared_ = &root; }
    const SharedRoot* Shared() const { return shared_; }
    // Whether every worker is idle with nothing queued.
    bool Idle();
    // Whether nothing is queued: the time to find more elsewhere, before a worker runs out.
    bool Hungry();
    // Whether no worker is left to walk: none could start, or every one lacked the memory.
    bool NoWorkerLeft();
    // Waits up to `interval` for the walk to be Hungry, or to stop; true then.
    bool WaitForHunger(std::chrono::microseconds interval);
    // Takes half the queue (rounded up), the oldest jobs first, for another process.
    std::vector<WalkJob> TakeHalf();
    // Ends a shared walk: the idle workers' Take returns false.
    void End();

    // Takes `count` workers that were never started, or could not start walking, off the busy
    // ones, so that the walk ends when those started are idle.
    void NeverStarted(unsigned count);
    // Counts the calling thread in as a worker, for a walk that no worker could start.
    void Join();

    // Keeps the first error and stops every worker.
    void Fail(std::exception_ptr error);
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }
    std::exception_ptr Error();

    enum class Wait { Running, Ended, NobodyToWalk };
    // Waits up to `interval` for the walk to end. NobodyToWalk: no worker started, and the queue
    // still holds what was to be walked.
    Wait WaitForEnd(std::chrono::milliseconds interval);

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
    std::deque<WalkJob> queue_;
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
    const SharedRoot* shared_ = nullptr;
    bool keepGoing_ = false;
    std::string root_;
    const unsigned workers_;
    unsigned neverStarted_ = 0;
};

}  // namespace korvala
