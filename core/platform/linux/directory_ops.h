#pragma once

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstddef>
#include <string>
#include <utility>

#include "core/errors.h"

namespace korvala {

// The system calls the walk makes, one virtual function each, so that tests can inject the
// failures they cannot make for real (an I/O error in the middle of a listing, a descriptor
// table that runs full at a chosen moment). Every call returns what the system call returns,
// except that a failure returns -errno instead of setting errno.
class DirectoryOps {
public:
    virtual ~DirectoryOps() = default;

    virtual int OpenAt(int dirFd, const char* name, int flags) = 0;
    // getdents64: bytes of linux_dirent64 records placed in buffer, 0 at the end of the listing.
    virtual long ReadEntries(int fd, char* buffer, std::size_t size) = 0;
    // fstatat with AT_SYMLINK_NOFOLLOW.
    virtual int StatAt(int dirFd, const char* name, struct stat* status) = 0;
    virtual int Stat(int fd, struct stat* status) = 0;
    virtual int StatFileSystem(int fd, struct statfs* status) = 0;
    virtual int ChangeDirectory(int fd) = 0;
    virtual int ChangeDirectory(const char* path) = 0;
};

// The real system calls; a test derives from them to change only the calls it is about.
class PosixDirectoryOps : public DirectoryOps {
public:
    int OpenAt(int dirFd, const char* name, int flags) override;
    long ReadEntries(int fd, char* buffer, std::size_t size) override;
    int StatAt(int dirFd, const char* name, struct stat* status) override;
    int Stat(int fd, struct stat* status) override;
    int StatFileSystem(int fd, struct statfs* status) override;
    int ChangeDirectory(int fd) override;
    int ChangeDirectory(const char* path) override;
};

// The one instance the programs use.
DirectoryOps& SystemDirectoryOps();

// OpenAt(AT_FDCWD, path, flags), also for a path of PATH_MAX bytes or more, which the system
// refuses whole: the directories on the way are then opened a piece of the path at a time.
int OpenPath(DirectoryOps& ops, const std::string& path, int flags);

// ChangeDirectory(path), also for a path of PATH_MAX bytes or more.
int ChangeDirectoryToPath(DirectoryOps& ops, const std::string& path);

// Throws the I/O error of a call above that returned -errno, at `path` when one failed.
[[noreturn]] inline void ThrowInOut(long negativeErrno, std::string path = {}) {
    throw EInOutError(static_cast<int>(-negativeErrno), std::move(path));
}

}  // namespace korvala
