/*
 * Starts POSIX threads that each run one heap-held callable, which stays alive until the threads
 * are joined.
 */
#include "worker_threads.h"

#include <new>
#include <utility>

namespace korvala {

namespace {

void* RunBody(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

WorkerThreads::WorkerThreads(std::size_t stackBytes) : stackBytes_(stackBytes) {}

WorkerThreads::~WorkerThreads() {
    Join();
}

bool WorkerThreads::Start(std::function<void()> body) {
    std::unique_ptr<std::function<void()>> owned;
    try {
        // Room is made before the thread exists, so that neither push_back below can throw and
        // lose track of a running thread.
        threads_.reserve(threads_.size() + 1);
        bodies_.reserve(bodies_.size() + 1);
        owned = std::make_unique<std::function<void()>>(std::move(body));
    } catch (const std::bad_alloc&) {
        return false;
    }
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    pthread_t thread;
    // The new thread gets the callable's heap address, which stays the same when owned moves into
    // bodies_ or bodies_ grows.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes_) == 0 &&
                         pthread_create(&thread, &attributes, RunBody, owned.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (started) {
        threads_.push_back(thread);
        bodies_.push_back(std::move(owned));
    }
    return started;
}

void WorkerThreads::Join() {
    for (const pthread_t thread : threads_) {
        pthread_join(thread, nullptr);
    }
    // Emptied only after all the joins, since a running thread still uses its body; a second Join,
    // as from the destructor, then finds nothing to wait for.
    threads_.clear();
    bodies_.clear();
}

}  // namespace korvala
