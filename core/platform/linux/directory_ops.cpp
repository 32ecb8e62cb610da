#include "directory_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvala {

namespace {

// Turns the system's "-1 and errno" into "-errno".
long Result(long returned) {
    return returned < 0 ? -errno : returned;
}

}  // namespace

int PosixDirectoryOps::OpenAt(int dirFd, const char* name, int flags) {
    return static_cast<int>(Result(::openat(dirFd, name, flags)));
}

long PosixDirectoryOps::ReadEntries(int fd, char* buffer, std::size_t size) {
    return Result(::getdents64(fd, buffer, size));
}

int PosixDirectoryOps::StatAt(int dirFd, const char* name, struct stat* status) {
    return static_cast<int>(Result(::fstatat(dirFd, name, status, AT_SYMLINK_NOFOLLOW)));
}

int PosixDirectoryOps::Stat(int fd, struct stat* status) {
    return static_cast<int>(Result(::fstat(fd, status)));
}

int PosixDirectoryOps::StatFileSystem(int fd, struct statfs* status) {
    return static_cast<int>(Result(::fstatfs(fd, status)));
}

int PosixDirectoryOps::ChangeDirectory(int fd) {
    return static_cast<int>(Result(::fchdir(fd)));
}

int PosixDirectoryOps::ChangeDirectory(const char* path) {
    return static_cast<int>(Result(::chdir(path)));
}

DirectoryOps& SystemDirectoryOps() {
    static PosixDirectoryOps ops;
    return ops;
}

}  // namespace korvala
