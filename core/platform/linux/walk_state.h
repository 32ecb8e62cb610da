#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/left_out_directories.h"
#include "core/ordered_entries.h"
#include "core/platform/linux/descriptor_plan.h"
#include "core/platform/linux/directory_identity.h"
#include "core/platform/linux/shared_devices.h"
#include "core/platform/linux/unique_fd.h"
#include "core/record_stage.h"
#include "core/routed_links.h"
#include "core/scan.h"
#include "core/shared_first_links.h"
#include "core/walk_queue.h"

namespace korvala {

// The directories from the root down to some directory, for the loop guard.
using DirectoryPath = std::vector<DirectoryIdentity>;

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
    // Its positions, kept only while the walk keeps going or orders its entries; empty for the
    // root.
    ListingPositions positions;
    // Where its record goes, in a walk that orders its entries (DirectoryRecord).
    std::uint64_t recordParent = DirectoryRecord::kNoParent;
    std::uint32_t recordPosition = 0;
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

    // Makes the walk count as `rule` says, the root being on `rootDevice`, and pass over the files
    // of `leftOut`; before any worker
    // starts. The figures' link rule is kept here, as workers meet the links of a file in no
    // fixed order: the first met is counted.
    void Count(const CountingRule& rule, std::uint64_t rootDevice,
               std::vector<LeftOutFile> leftOut) {
        rule_ = rule;
        rootDevice_ = rootDevice;
        leftOut_ = std::move(leftOut);
    }
    const CountingRule& Rule() const { return rule_; }
    // The files to pass over as if they were not there (ScanOptions::leftOut).
    const std::vector<LeftOutFile>& LeftOut() const { return leftOut_; }
    std::uint64_t RootDevice() const { return rootDevice_; }
    // Under the disk-usage rule: whether the `bytes` of this link of a file of several are to
    // be counted here, as no other link of it has been; with the links routed, only by the
    // process that owns the file, to which a link of one owned elsewhere goes.
    bool CountsLink(std::uint64_t device, std::uint64_t inode, std::uint32_t linkCount,
                    std::int64_t bytes) {
        if (routed_ != nullptr) {
            return routed_->CountsHere(RecordedDevice(device), inode, bytes);
        }
        return links_.Counts(device, inode, linkCount);
    }
    // Makes the link rule that of a walk shared with other processes, counted by the owner of
    // each file (RoutedLinks), with the file systems named as NameDevices says; before any
    // worker starts.
    void RouteLinks(RoutedLinks& links) { routed_ = &links; }
    RoutedLinks* Routed() const { return routed_; }

    // Makes the records name file systems as `devices` does, for a stage in another process
    // (on another machine); before any worker starts.
    void NameDevices(const SharedDevices& devices) { devices_ = &devices; }
    std::uint64_t RecordedDevice(std::uint64_t device) const {
        return devices_ != nullptr ? devices_->Name(device) : device;
    }

    // Makes every worker submit what it lists to `ordered`; before any worker starts. The queue
    // then gives out the job first in the one-thread walk's order, which the ordered stage is
    // likeliest to be waiting for, instead of the oldest.
    void Order(RecordStage& ordered) { ordered_ = &ordered; }
    void Push(WalkJob job);
    RecordStage* Ordered() const { return ordered_; }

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
    CountingRule rule_{};
    std::uint64_t rootDevice_ = 0;
    std::vector<LeftOutFile> leftOut_;
    SharedFirstLinks links_;
    RoutedLinks* routed_ = nullptr;
    RecordStage* ordered_ = nullptr;
    const SharedDevices* devices_ = nullptr;
};

}  // namespace korvala
