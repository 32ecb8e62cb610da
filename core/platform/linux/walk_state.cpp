#include "walk_state.h"

#include <utility>

namespace korvala {

void WalkState::Push(WalkJob job) {
    if (ordered_ == nullptr) {
        WalkQueue::Push(std::move(job));
        return;
    }
    PushInOrder(std::move(job),
                [](const WalkJob& a, const WalkJob& b) { return a.positions < b.positions; });
}

bool WalkState::Idle() {
    const std::lock_guard lock(mutex_);
    return busy_ == 0 && queue_.empty();
}

bool WalkState::Hungry() {
    const std::lock_guard lock(mutex_);
    return queue_.empty();
}

bool WalkState::WaitForHunger(std::chrono::microseconds interval) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, interval, [this] { return queue_.empty() || Stopped(); });
}

std::vector<WalkJob> WalkState::TakeHalf() {
    std::vector<WalkJob> taken;
    const std::lock_guard lock(mutex_);
    const std::size_t half = (queue_.size() + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
        taken.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    queued_.store(queue_.size(), std::memory_order_relaxed);
    return taken;
}

void WalkState::Join() {
    const std::lock_guard lock(mutex_);
    ++busy_;
}

WalkState::Wait WalkState::WaitForEnd(std::chrono::milliseconds interval) {
    std::unique_lock lock(mutex_);
    // A worker takes a job and counts itself busy under the lock, and only a busy one queues a
    // job: idle workers and a queue that is not empty are a walk nobody is left to do.
    const auto nobodyToWalk = [this] { return busy_ == 0 && !queue_.empty(); };
    if (!done_.wait_for(lock, interval, [&] { return finished_ || Stopped() || nobodyToWalk(); })) {
        return Wait::Running;
    }
    return nobodyToWalk() && !Stopped() ? Wait::NobodyToWalk : Wait::Ended;
}

}  // namespace korvala
