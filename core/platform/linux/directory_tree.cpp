#include "directory_tree.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/platform/open_file_limit.h"
#include "dirent_listing.h"
#include "pseudo_file_systems.h"

namespace korvala {

namespace {

// How many levels nearest the current one keep their descriptor: what the soft limit of open
// files allows, less a margin for the rest of the program. Beyond that a level gives its descriptor
// up and is re-entered through "..", which costs four calls more on the way back.
std::size_t DescriptorBudget() {
    constexpr rlim_t kMargin = 64;
    constexpr rlim_t kLeast = 16;
    constexpr rlim_t kMost = rlim_t{1} << 20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMost;
    }
    const rlim_t budget = limit.rlim_cur > kMargin ? limit.rlim_cur - kMargin : 0;
    return static_cast<std::size_t>(std::clamp(budget, kLeast, kMost));
}
constexpr std::size_t kListingBufferSize = std::size_t{64} << 10;

// A listed directory is opened without following a link that may have replaced it since.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Enough to enter a directory that may be searched but not read.
constexpr int kEnterFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void ThrowInOut(long negativeErrno) {
    throw EInOutError(static_cast<int>(-negativeErrno));
}

}  // namespace

std::unique_ptr<DirectoryTree> SystemDirectoryTree() {
    RaiseOpenFileLimit();
    return std::make_unique<LinuxDirectoryTree>(SystemDirectoryOps());
}

LinuxDirectoryTree::LinuxDirectoryTree(DirectoryOps& ops)
    : ops_(ops), descriptorBudget_(DescriptorBudget()) {}

void LinuxDirectoryTree::EnterRoot(const std::string& root) {
    if (const int result = ops_.ChangeDirectory(root.c_str()); result < 0) {
        ThrowInOut(result);
    }
}

void LinuxDirectoryTree::ListCurrent() {
    bool readable = true;
    int fd = ops_.OpenAt(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -EACCES) {
        readable = false;  // a directory that cannot be read counts as empty
        fd = ops_.OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        ThrowInOut(fd);
    }
    UniqueFd start(fd);
    const Identity identity = IdentityOf(fd);
    PushLevel(std::move(start), identity, readable);
}

bool LinuxDirectoryTree::Next(DirectoryEntry& entry) {
    Level& top = levels_.back();
    while (top.next != top.end) {
        const char* name = names_.data() + top.next;
        const std::size_t length = std::strlen(name);
        top.next += length + 1;
        struct stat status {};
        const int result = ops_.StatAt(AT_FDCWD, name, &status);
        if (result == -ENOENT) {
            continue;  // removed since it was listed: as if listed a moment later
        }
        if (result < 0) {
            ThrowInOut(result);
        }
        entry.name = {name, length};
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.size = status.st_size;
        entry.identity = {status.st_dev, status.st_ino};
        return true;
    }
    return false;
}

bool LinuxDirectoryTree::Enter(const DirectoryEntry& entry) {
    // The name is the NUL-terminated one in names_ that Next reported.
    const char* name = entry.name.data();
    bool readable = true;
    int fd = OpenDirectory(name, kListFlags);
    if (fd == -EACCES) {
        readable = false;
        fd = OpenDirectory(name, kEnterFlags);
    }
    if (fd < 0) {
        ThrowInOut(fd);
    }
    UniqueFd directory(fd);
    // Judged by the directory opened, not by the status the listing had: another may have been put
    // in its place since.
    const Identity identity = IdentityOf(fd);
    if (onPath_.contains(identity)) {
        return false;  // the same directory as one being walked: a bind mount loops back
    }
    if (IsOnPseudoFileSystem(fd, identity)) {
        return false;
    }
    if (const int result = ops_.ChangeDirectory(fd); result < 0) {
        ThrowInOut(result);
    }
    // `name` points into names_, which the listing below may move: it is not used from here on.
    PushLevel(std::move(directory), identity, readable);
    return true;
}

bool LinuxDirectoryTree::IsOnPseudoFileSystem(int fd, const Identity& identity) {
    // Only a mount point can start another file system; the device number tells one for free.
    if (identity.device == levels_.back().identity.device) {
        return false;
    }
    struct statfs fileSystem {};
    if (const int result = ops_.StatFileSystem(fd, &fileSystem); result < 0) {
        ThrowInOut(result);
    }
    return IsPseudoFileSystem(static_cast<long>(fileSystem.f_type));
}

void LinuxDirectoryTree::PushLevel(UniqueFd fd, Identity identity, bool readable) {
    const std::size_t begin = names_.size();
    if (readable) {
        ReadListing(fd.Get());
    }
    levels_.push_back(Level{std::move(fd), identity, begin, names_.size()});
    onPath_.insert(identity);
    if (levels_.size() - firstHeld_ > descriptorBudget_) {
        GiveUpOldestDescriptor();
    }
}

void LinuxDirectoryTree::ReadListing(int fd) {
    if (listingBuffer_.empty()) {
        listingBuffer_.resize(kListingBufferSize);
    }
    for (;;) {
        const long bytes = ops_.ReadEntries(fd, listingBuffer_.data(), listingBuffer_.size());
        if (bytes == 0) {
            return;
        }
        if (bytes < 0) {
            ThrowInOut(bytes);  // a listing cut short must not pass for a complete one
        }
        AppendCountedNames(listingBuffer_.data(), static_cast<std::size_t>(bytes), names_);
    }
}

void LinuxDirectoryTree::Leave() {
    onPath_.erase(levels_.back().identity);
    levels_.pop_back();
    if (levels_.empty()) {
        return;  // the walk's first level: the current directory never changed from it
    }
    names_.resize(levels_.back().end);

    const std::size_t parentIndex = levels_.size() - 1;
    Level& parent = levels_.back();
    if (parentIndex < firstHeld_) {
        // Its descriptor was given up: go up through ".." and make sure it is the directory left,
        // not whatever stands at that place now.
        const int fd = OpenDirectory("..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ThrowInOut(fd);
        }
        UniqueFd up(fd);
        if (IdentityOf(fd) != parent.identity) {
            throw EInOutError(ENOENT);
        }
        parent.fd = std::move(up);
        firstHeld_ = parentIndex;
    }
    if (const int result = ops_.ChangeDirectory(parent.fd.Get()); result < 0) {
        ThrowInOut(result);
    }
}

LinuxDirectoryTree::Identity LinuxDirectoryTree::IdentityOf(int fd) {
    struct stat status {};
    if (const int result = ops_.Stat(fd, &status); result < 0) {
        ThrowInOut(result);
    }
    return Identity{status.st_dev, status.st_ino};
}

int LinuxDirectoryTree::OpenDirectory(const char* name, int flags) {
    for (;;) {
        const int fd = ops_.OpenAt(AT_FDCWD, name, flags);
        if ((fd == -EMFILE || fd == -ENFILE) && GiveUpOldestDescriptor()) {
            continue;
        }
        return fd;
    }
}

bool LinuxDirectoryTree::GiveUpOldestDescriptor() {
    if (firstHeld_ >= levels_.size()) {
        return false;
    }
    levels_[firstHeld_].fd.Reset();
    ++firstHeld_;
    return true;
}

}  // namespace korvala
