#include "walk_state.h"

#include <utility>

namespace korvala {

WalkState::WalkState(unsigned workers, const DescriptorPlan& plan)
    : busy_(workers),
      capacity_(plan.queueCapacity),
      heldLevels_(plan.heldLevels),
      workers_(workers) {}

void WalkState::Push(WalkJob job) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        queued_.store(queue_.size(), std::memory_order_relaxed);
    }
    wake_.notify_one();
}

bool WalkState::Take(WalkJob& job) {
    std::unique_lock lock(mutex_);
    --busy_;
    for (;;) {
        if (Stopped() || finished_) {
            return false;
        }
        if (!queue_.empty()) {
            job = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
            ++busy_;
            if (shared_ && queue_.empty()) {
                done_.notify_all();  // nothing left queued: the exchange may ask for more
            }
            return true;
        }
        if (shared_) {
            done_.notify_all();  // waiting: the exchange may find work elsewhere
        } else if (busy_ == 0) {
            finished_ = true;
            lock.unlock();
            wake_.notify_all();
            done_.notify_all();
            return false;
        }
        wake_.wait(lock);
    }
}

bool WalkState::Idle() {
    const std::lock_guard lock(mutex_);
    return busy_ == 0 && queue_.empty();
}

bool WalkState::NoWorkerLeft() {
    const std::lock_guard lock(mutex_);
    return neverStarted_ >= workers_;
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

void WalkState::End() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
}

void WalkState::NeverStarted(unsigned count) {
    {
        const std::lock_guard lock(mutex_);
        busy_ -= count;
        neverStarted_ += count;
    }
    wake_.notify_all();
    done_.notify_all();
}

void WalkState::Join() {
    const std::lock_guard lock(mutex_);
    ++busy_;
}

void WalkState::Fail(std::exception_ptr error) {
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

std::exception_ptr WalkState::Error() {
    const std::lock_guard lock(mutex_);
    return error_;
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
