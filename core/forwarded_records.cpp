/*
 * Workers' records are serialized under one mutex into a shared byte buffer, which the taking
 * thread empties whole, waking the workers that wait for space.
 */
#include "forwarded_records.h"

#include <utility>

namespace korvala {

// An origin must stay below 2^20: the shift by 44 would drop higher bits, and ids would repeat.
ForwardedRecords::ForwardedRecords(std::uint32_t origin, std::size_t pendingBudget)
    : pendingBudget_(pendingBudget), nextId_((std::uint64_t{origin} << kOriginShift) + 1) {}

std::uint64_t ForwardedRecords::NewId() {
    const std::lock_guard lock(mutex_);
    return nextId_++;
}

RecordBytes ForwardedRecords::Submit(DirectoryRecord record) {
    std::unique_lock lock(mutex_);
    // A record larger than the budget alone still goes, once the others are taken.
    taken_.wait(lock, [&] {
        return stopped_ || pending_.empty() ||
               pending_.size() + record.entries.size() <= pendingBudget_;
    });
    // Once stopped, the record is dropped, but its room still goes back.
    if (!stopped_) {
        record.AppendWire(pending_);
    }
    RecordBytes room = std::move(record.entries);
    room.clear();
    return room;
}

void ForwardedRecords::Stop() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so that a worker about to wait cannot miss it.
        stopped_ = true;
    }
    taken_.notify_all();
}

std::vector<char> ForwardedRecords::Take() {
    std::vector<char> batch;
    {
        const std::lock_guard lock(mutex_);
        if (pending_.empty()) {
            return batch;
        }
        batch.swap(pending_);
    }
    taken_.notify_all();
    return batch;
}

}  // namespace korvala
