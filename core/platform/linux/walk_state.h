#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/linux/descriptor_plan.h"
#include "core/platform/linux/directory_identity.h"
#include "core/platform/linux/unique_fd.h"
#include "core/walk_queue.h"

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
    // In a walk shared with other processes, a directory handed over within this process is not
    // opened by the worker that found it, since one given on to another process would be opened
    // twice (on a cluster file system every open is a round trip): it comes with its parent open
    // instead, and the worker that takes it opens it there.
    std::shared_ptr<const UniqueFd> parent;
};

// The root of a walk shared with walks in other processes, from which a worker opens the
// directories they give by path.
struct SharedRoot {
    int fd;  // O_PATH
    DirectoryIdentity identity;
};

// What the workers of a parallel walk share, over the portable queue: the count of descriptors
// held on the workers' stacks, and what a walk that keeps going or is shared with other processes
// needs of the queue.
class WalkState : public WalkQueue<WalkJob> {
public:
    WalkState(unsigned workers, const DescriptorPlan& plan)
        : WalkQueue(workers, plan.queueCapacity), heldLevels_(plan.heldLevels) {}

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

    // Makes this walk one part of a walk shared with other processes, over only when End is
    // called; before any worker starts.
    void Share(const SharedRoot& root) {
        shared_ = &root;
        HoldOpen();
    }
    const SharedRoot* Shared() const { return shared_; }
    // Whether every worker is idle with nothing queued.
    bool Idle();
    // Whether nothing is queued: the time to find more elsewhere, before a worker runs out.
    bool Hungry();
    // Waits up to `interval` for the walk to be Hungry, or to stop; true then.
    bool WaitForHunger(std::chrono::microseconds interval);
    // Takes half the queue (rounded up), the oldest jobs first, for another process.
    std::vector<WalkJob> TakeHalf();

    // Counts the calling thread in as a worker, for a walk that no worker could start.
    void Join();

    enum class Wait { Running, Ended, NobodyToWalk };
    // Waits up to `interval` for the walk to end. NobodyToWalk: no worker started, and the queue
    // still holds what was to be walked.
    Wait WaitForEnd(std::chrono::milliseconds interval);

    // Counts a descriptor a worker holds on its stack; false when that goes past the shared
    // allowance, and the worker is to give up one of its older ones.
    bool HoldLevel() { return held_.fetch_add(1, std::memory_order_relaxed) < heldLevels_; }
    void ReleaseLevel() { held_.fetch_sub(1, std::memory_order_relaxed); }

private:
    std::atomic<std::size_t> held_{0};
    const std::size_t heldLevels_;
    const SharedRoot* shared_ = nullptr;
    bool keepGoing_ = false;
    std::string root_;
};

}  // namespace korvala
