#pragma once

#include "core/platform/linux/directory_ops.h"

namespace korvala::testing {

// The real system calls, except that chosen calls of one operation fail with a chosen errno:
// the failures a real tree cannot be made to produce on demand.
class FaultInjectingOps final : public DirectoryOps {
public:
    enum class Operation { OpenAt, ReadEntries, StatAt, ChangeDirectory };

    // Calls number `first` (counting from 1) and every later one of `operation` fail with `error`.
    FaultInjectingOps(Operation operation, int first, int error)
        : operation_(operation), first_(first), error_(error) {}

    int OpenAt(int dirFd, const char* name, int flags) override {
        return Fails(Operation::OpenAt) ? -error_ : real_.OpenAt(dirFd, name, flags);
    }
    long ReadEntries(int fd, char* buffer, std::size_t size) override {
        return Fails(Operation::ReadEntries) ? -error_ : real_.ReadEntries(fd, buffer, size);
    }
    int StatAt(int dirFd, const char* name, struct stat* status) override {
        return Fails(Operation::StatAt) ? -error_ : real_.StatAt(dirFd, name, status);
    }
    int Stat(int fd, struct stat* status) override { return real_.Stat(fd, status); }
    int StatFileSystem(int fd, struct statfs* status) override {
        return real_.StatFileSystem(fd, status);
    }
    int ChangeDirectory(int fd) override {
        return Fails(Operation::ChangeDirectory) ? -error_ : real_.ChangeDirectory(fd);
    }
    int ChangeDirectory(const char* path) override { return real_.ChangeDirectory(path); }

private:
    bool Fails(Operation operation) { return operation == operation_ && ++calls_ >= first_; }

    PosixDirectoryOps real_;
    Operation operation_;
    int first_;
    int error_;
    int calls_ = 0;
};

}  // namespace korvala::testing
