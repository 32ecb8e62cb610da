#pragma once

#include <atomic>

#include "core/platform/linux/directory_ops.h"

namespace korvala::testing {

// The real system calls, except that chosen calls of one operation fail with a chosen errno:
// the failures a real tree cannot be made to produce on demand. Safe to share between threads.
class FaultInjectingOps final : public PosixDirectoryOps {
public:
    enum class Operation { OpenAt, ReadEntries, StatAt, ChangeDirectory };

    // Calls number `first` (counting from 1) and every later one of `operation` fail with `error`.
    FaultInjectingOps(Operation operation, int first, int error)
        : operation_(operation), first_(first), error_(error) {}

    int OpenAt(int dirFd, const char* name, int flags) override {
        return Fails(Operation::OpenAt) ? -error_ : PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }
    long ReadEntries(int fd, char* buffer, std::size_t size) override {
        return Fails(Operation::ReadEntries) ? -error_
                                             : PosixDirectoryOps::ReadEntries(fd, buffer, size);
    }
    int StatAt(int dirFd, const char* name, struct stat* status) override {
        return Fails(Operation::StatAt) ? -error_ : PosixDirectoryOps::StatAt(dirFd, name, status);
    }
    using PosixDirectoryOps::ChangeDirectory;  // the one by path fails never
    int ChangeDirectory(int fd) override {
        return Fails(Operation::ChangeDirectory) ? -error_ : PosixDirectoryOps::ChangeDirectory(fd);
    }

private:
    bool Fails(Operation operation) {
        return operation == operation_ &&
               calls_.fetch_add(1, std::memory_order_relaxed) + 1 >= first_;
    }

    Operation operation_;
    int first_;
    int error_;
    std::atomic<int> calls_{0};
};

}  // namespace korvala::testing
