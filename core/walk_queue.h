#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

namespace korvala {

// What the threads of a parallel walk share: a small queue of the directories one worker has
// handed over for another to walk (a `Job` says which, in the system's own terms), the count of
// busy workers that tells when the walk is over, the first error, and the running figures of the
// progress line. Portable: only the jobs are the system's (the Windows walk's are paths).
//
//   worker:  while (queue.Take(job)) { walk job; if (queue.WantsWork()) queue.Push(other); }
//   caller:  while (!queue.WaitForEnd(interval)) { show queue.ProgressItems() ... }
template <typename Job>
class WalkQueue {
public:
    // `workers` start busy, so that the walk cannot look over before they have taken a job; the
    // queue asks for work while it holds fewer than `capacity` jobs, by default two a worker.
    explicit WalkQueue(unsigned workers) : WalkQueue(workers, 2 * std::size_t{workers}) {}
    WalkQueue(unsigned workers, std::size_t capacity)
        : busy_(workers), capacity_(capacity), workers_(workers) {}
    WalkQueue(const WalkQueue&) = delete;
    WalkQueue& operator=(const WalkQueue&) = delete;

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

    // Queues `job` after the last job queued that `before(queued, job)` does not put after it,
    // searched from the back: a walk that orders its entries gives out first the job the ordered
    // stage is likeliest to be waiting for. A few jobs a worker are queued, so a search costs
    // less than a heap's bookkeeping.
    template <typename Before>
    void PushInOrder(Job job, Before before) {
        {
            const std::lock_guard lock(mutex_);
            auto place = queue_.end();
            while (place != queue_.begin() && before(job, *std::prev(place))) {
                --place;
            }
            queue_.insert(place, std::move(job));
            queued_.store(queue_.size(), std::memory_order_relaxed);
        }
        wake_.notify_one();
    }

    // Called by a worker that has finished its job (or not yet begun): waits for the next one.
    // Returns false when the walk is over: every worker idle with nothing queued, or stopped. A
    // queue held open is over only when End is called; its idle workers wait for work until then.
    bool Take(Job& job) {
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
                if (heldOpen_ && queue_.empty()) {
                    done_.notify_all();  // whoever holds it open may find more elsewhere
                }
                return true;
            }
            if (heldOpen_) {
                done_.notify_all();  // a worker waits: whoever holds it open may find work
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

    // Takes `count` workers that were never started, or could not start walking, off the busy
    // ones, so that the walk ends when those started are idle.
    void NeverStarted(unsigned count) {
        {
            const std::lock_guard lock(mutex_);
            busy_ -= count;
            neverStarted_ += count;
        }
        wake_.notify_all();
        done_.notify_all();
    }
    // Whether no worker is left to walk: none could start, or none that did could begin.
    bool NoWorkerLeft() {
        const std::lock_guard lock(mutex_);
        return neverStarted_ >= workers_;
    }

    // Keeps the walk going while every worker is idle, until End; before any worker starts.
    void HoldOpen() { heldOpen_ = true; }
    // Ends the walk: the idle workers' Take returns false.
    void End() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        done_.notify_all();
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

    void AddProgress(std::int64_t items, std::int64_t size) {
        items_.fetch_add(items, std::memory_order_relaxed);
        size_.fetch_add(size, std::memory_order_relaxed);
    }
    std::int64_t ProgressItems() const { return items_.load(std::memory_order_relaxed); }
    std::int64_t ProgressSize() const { return size_.load(std::memory_order_relaxed); }

protected:
    // For a system's own extras, under mutex_: they notify wake_ when there is work for the
    // workers and done_ when the walk may have ended, gone idle, or (held open) run out of jobs.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    unsigned busy_;
    bool finished_ = false;
    std::atomic<std::size_t> queued_{0};

private:
    std::exception_ptr error_;
    std::atomic<bool> stopped_{false};
    const std::size_t capacity_;
    std::atomic<std::int64_t> items_{0};
    std::atomic<std::int64_t> size_{0};
    const unsigned workers_;
    unsigned neverStarted_ = 0;
    bool heldOpen_ = false;
};

}  // namespace korvala
