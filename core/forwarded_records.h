#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ordered_entries.h"
#include "record_stage.h"

namespace korvala {

// The records of a process that walks part of a tree for another, whose ordered stage emits
// them: workers Submit them as to a stage, and the thread that talks to the other process takes
// them in batches (DirectoryRecord's wire form) to send on. Ids carry `origin` in their high
// bits, so that they differ from those of every other process (a stage's own begin at 1, with
// origin 0).
//
// Memory: the batches not yet taken. A worker that would take them past `pendingBudget` waits
// until they are taken, or the walk stops: the budget bounds the process whatever the speed of
// the stage that takes them.
class ForwardedRecords : public RecordStage {
public:
    static constexpr std::size_t kPendingBudget = std::size_t{8} << 20;
    static constexpr unsigned kOriginShift = 44;

    explicit ForwardedRecords(std::uint32_t origin, std::size_t pendingBudget = kPendingBudget);

    std::uint64_t NewId() override;
    RecordBytes Submit(DirectoryRecord record) override;
    void Stop() override;

    // The records submitted since the last call, as one batch; empty when there are none.
    std::vector<char> Take();

private:
    RecordPool::Use poolUse_;  // for the workers' records, whose room comes back to them
    const std::size_t pendingBudget_;
    std::uint64_t nextId_;  // under mutex_
    std::mutex mutex_;
    std::condition_variable taken_;
    std::vector<char> pending_;
    bool stopped_ = false;
};

}  // namespace korvala
