/*
 * Wraps the directory system calls so that failure comes back as a negative errno, and handles
 * paths too long for one call. Such a path is opened piece by piece, each relative to the
 * descriptor of the piece before, so the current directory does not move until the whole path has
 * been opened.
 */
#include "directory_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "unique_fd.h"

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
    // A symbolic link is reported as itself, not as what it leads to.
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

int OpenPath(DirectoryOps& ops, const std::string& path, int flags) {
    // PATH_MAX includes the terminating zero, so the text itself must be shorter.
    if (path.size() < PATH_MAX) {
        return ops.OpenAt(AT_FDCWD, path.c_str(), flags);
    }
    UniqueFd base;
    int at = AT_FDCWD;
    std::string_view rest = path;
    const auto goOnFrom = [&](const std::string& piece) {
        const int fd = ops.OpenAt(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            base.Reset(fd);
            at = fd;
        }
        // What remains after a cut begins with "/", which would make openat ignore `at` and start
        // from the root again. When only slashes remain, the search gives npos and min drops them
        // all.
        rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
        return fd;
    };
    if (rest.front() == '/') {
        if (const int fd = goOnFrom("/"); fd < 0) {
            return fd;
        }
    }
    while (rest.size() >= PATH_MAX) {
        // The longest piece that the system takes and that ends before a "/"; a name of PATH_MAX
        // bytes or more is too long for any system call.
        const std::size_t cut = rest.rfind('/', PATH_MAX - 1);
        // No slash within reach means that a single name fills the limit.
        if (cut == std::string_view::npos) {
            return -ENAMETOOLONG;
        }
        const std::string piece(rest.substr(0, cut));
        rest.remove_prefix(cut);
        if (const int fd = goOnFrom(piece); fd < 0) {
            return fd;
        }
    }
    // The path ended in slashes: "." reopens the directory reached, now with the caller's flags
    // instead of O_PATH.
    const std::string last = rest.empty() ? std::string(".") : std::string(rest);
    return ops.OpenAt(at, last.c_str(), flags);
}

int ChangeDirectoryToPath(DirectoryOps& ops, const std::string& path) {
    if (path.size() < PATH_MAX) {
        return ops.ChangeDirectory(path.c_str());
    }
    const int fd = OpenPath(ops, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return fd;
    }
    // The descriptor is needed only for the change; the current directory does not depend on it
    // afterwards.
    const UniqueFd directory(fd);
    return ops.ChangeDirectory(fd);
}

DirectoryOps& SystemDirectoryOps() {
    static PosixDirectoryOps ops;
    return ops;
}

}  // namespace korvala
