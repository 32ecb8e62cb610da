#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace korvala {

// Threads with a stack of a chosen size instead of the system's default (8 MiB on most), so that
// many of them fit a small address space; joined by Join or the destructor.
class WorkerThreads {
public:
    explicit WorkerThreads(std::size_t stackBytes);
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads();

    // Runs `body` on a new thread; false, with nothing started, when the system gives no thread
    // (a limit on processes, on tasks or on memory). `body` must not throw.
    bool Start(std::function<void()> body);
    std::size_t Started() const { return threads_.size(); }
    // Waits for every thread started.
    void Join();

private:
    std::size_t stackBytes_;
    std::vector<pthread_t> threads_;
    std::vector<std::unique_ptr<std::function<void()>>> bodies_;
};

}  // namespace korvala
