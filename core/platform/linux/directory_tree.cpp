#include "directory_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/open_file_limit.h"
#include "core/scan.h"
#include "descriptor_budget.h"
#include "dirent_listing.h"
#include "pseudo_file_systems.h"

namespace korvala {

namespace {

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    return S_ISDIR(mode) ? EntryKind::Directory : EntryKind::Other;
}

// What the listing's d_type tells of a name reported without its status: a type the system
// did not give is taken for a file.
EntryKind KindOfListed(unsigned char type) {
    if (type == DT_DIR) {
        return EntryKind::Directory;
    }
    return type == DT_REG || type == DT_UNKNOWN ? EntryKind::File : EntryKind::Other;
}

constexpr std::size_t kListingBufferSize = std::size_t{64} << 10;

// A listed directory is opened without following a link that may have replaced it since.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Enough to enter a directory that may be searched but not read.
constexpr int kEnterFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::unique_ptr<DirectoryTree> SystemDirectoryTree() {
    RaiseOpenFileLimit();
    return std::make_unique<LinuxDirectoryTree>(SystemDirectoryOps());
}

LinuxDirectoryTree::LinuxDirectoryTree(DirectoryOps& ops)
    : ops_(ops), descriptorBudget_(DescriptorBudget()) {}

void LinuxDirectoryTree::EnterRoot(const std::string& root) {
    if (const int result = ChangeDirectoryToPath(ops_, root); result < 0) {
        ThrowInOut(result, root);
    }
    path_ = root;
}

void LinuxDirectoryTree::SetCountingRule(const CountingRule& rule) {
    allNames_ = rule.allNames;
    oneFileSystem_ = rule.oneFileSystem;
}

void LinuxDirectoryTree::ReportUncounted(bool report) {
    reportUncounted_ = report;
}

void LinuxDirectoryTree::DescribeRoot(DirectoryEntry& root) const {
    root = DirectoryEntry{};
    root.isDirectory = true;
    root.kind = EntryKind::Directory;
    root.size = rootStatus_.st_size;
    root.allocatedSize = static_cast<std::int64_t>(rootStatus_.st_blocks) * 512;
    root.identity = {rootStatus_.st_dev, rootStatus_.st_ino};
    root.inode = rootStatus_.st_ino;
    root.linkCount = static_cast<std::uint32_t>(rootStatus_.st_nlink);
    root.fileSystem = rootStatus_.st_dev;
}

void LinuxDirectoryTree::AppendToPath(std::string_view name) {
    if (!path_.empty() && path_.back() != '/') {
        path_ += '/';  // "/" ends in one already
    }
    path_ += name;
}

std::string LinuxDirectoryTree::PathOf(std::string_view name) {
    const std::size_t length = path_.size();
    AppendToPath(name);
    std::string path = path_;
    path_.resize(length);
    return path;
}

void LinuxDirectoryTree::ListCurrent() {
    if (path_.empty()) {
        // A walk of a current directory the caller entered: its errors name it as the system
        // does, as the caller names the root. Without a name they name paths below it.
        try {
            path_ = CurrentDirectory();
        } catch (const EInOutError&) {
        }
    }
    bool readable = true;
    int fd = ops_.OpenAt(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -EACCES) {
        readable = false;  // a directory that cannot be read counts as empty
        fd = ops_.OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        ThrowInOut(fd, path_);
    }
    UniqueFd start(fd);
    if (const int result = ops_.Stat(fd, &rootStatus_); result < 0) {
        ThrowInOut(result, path_);
    }
    const Identity identity{rootStatus_.st_dev, rootStatus_.st_ino};
    PushLevel(std::move(start), identity, readable, path_.size());
}

bool LinuxDirectoryTree::Next(DirectoryEntry& entry) {
    opened_.Reset();  // the entry before was not entered
    Level& top = levels_.back();
    while (top.next != top.end) {
        const unsigned char type = static_cast<unsigned char>(names_[top.next]);
        const char* name = names_.data() + top.next + 1;
        const std::size_t length = std::strlen(name);
        top.next += length + 2;
        if (name[0] == '.' && !allNames_) {
            // Kept in the listing only to be reported: no status asked, nothing counted.
            entry = DirectoryEntry{};
            entry.name = {name, length};
            entry.kind = KindOfListed(type);
            entry.counted = false;
            return true;
        }
        struct stat status {};
        bool opened = false;
        int result = 0;
        if (type == DT_DIR) {
            result = OpenListedDirectory(name, length, &status);
            opened = result == 0;
        }
        if (!opened && result != -ENOENT) {
            // Not listed as a directory, or no longer one, or it could not be opened: its status
            // as it stands, and entering it, if still a directory, tells the rest.
            result = ops_.StatAt(AT_FDCWD, name, &status);
        }
        if (result == -ENOENT) {
            continue;  // removed since it was listed: as if listed a moment later
        }
        if (result < 0) {
            ThrowInOut(result, PathOf({name, length}));
        }
        entry.name = {name, length};
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.size = status.st_size;
        entry.identity = {status.st_dev, status.st_ino};
        entry.kind = KindOf(status.st_mode);
        entry.allocatedSize = static_cast<std::int64_t>(status.st_blocks) * 512;
        entry.inode = status.st_ino;
        entry.linkCount = static_cast<std::uint32_t>(status.st_nlink);
        entry.fileSystem = status.st_dev;
        entry.counted = true;
        return true;
    }
    return false;
}

int LinuxDirectoryTree::OpenListedDirectory(const char* name, std::size_t length,
                                            struct stat* status) {
    bool readable = true;
    const int fd = OpenToEnter(name, readable);
    if (fd < 0) {
        return fd;
    }
    UniqueFd directory(fd);
    if (const int result = ops_.Stat(fd, status); result < 0) {
        ThrowInOut(result, PathOf({name, length}));
    }
    opened_ = std::move(directory);
    openedIdentity_ = Identity{status->st_dev, status->st_ino};
    openedReadable_ = readable;
    return 0;
}

bool LinuxDirectoryTree::Enter(const DirectoryEntry& entry) {
    // Opened by Next when the listing said it was a directory; otherwise opened here. Either way
    // it is judged by the directory opened, not by the status the listing had: another may have
    // been put in its place since.
    //
    // Nothing changes before the last step that may fail, so that a directory that cannot be
    // entered leaves the tree as it was: a walk that goes on past it calls Next next.
    UniqueFd directory = std::move(opened_);
    bool readable = openedReadable_;
    Identity identity = openedIdentity_;
    // path_ names the entry until the directory is entered, and its parent again on every way
    // out before that: it grows in place, as a copy for every directory of a deep tree would not.
    const std::size_t parentPathLength = path_.size();
    AppendToPath(entry.name);
    struct PathRestorer {
        std::string& path;
        std::size_t length;
        bool entered = false;
        ~PathRestorer() {
            if (!entered) {
                path.resize(length);
            }
        }
    } restorer{path_, parentPathLength};
    if (!directory.Valid()) {
        // The name is the NUL-terminated one in names_ that Next reported.
        const char* name = entry.name.data();
        readable = true;
        const int fd = OpenToEnter(name, readable);
        if (fd < 0) {
            ThrowInOut(fd, path_);
        }
        directory.Reset(fd);
        identity = IdentityOf(fd, path_);
    }
    const int fd = directory.Get();
    if (Refuses(fd, identity)) {
        return false;
    }
    // Listed before it is entered, so that a listing that fails leaves the current directory. The
    // entry's name points into names_, which the listing may move.
    const std::size_t namesBefore = names_.size();
    if (readable) {
        try {
            ReadListing(fd, path_);
        } catch (...) {
            names_.resize(namesBefore);
            throw;
        }
    }
    if (const int result = ops_.ChangeDirectory(fd); result < 0) {
        names_.resize(namesBefore);
        ThrowInOut(result, path_);
    }
    restorer.entered = true;
    PushListedLevel(std::move(directory), identity, namesBefore, parentPathLength, readable);
    return true;
}

bool LinuxDirectoryTree::Refuses(int fd, const Identity& identity) {
    if (onPath_.contains(identity)) {
        refusal_ = EntryMark::Loop;  // the same directory as one being walked: a bind mount
        return true;
    }
    if (IsOnPseudoFileSystem(fd, identity, path_)) {
        refusal_ = EntryMark::PseudoFileSystem;
        return true;
    }
    if (oneFileSystem_ && identity.device != levels_.front().identity.device) {
        refusal_ = EntryMark::OtherFileSystem;
        return true;
    }
    return false;
}

bool LinuxDirectoryTree::IsOnPseudoFileSystem(int fd, const Identity& identity,
                                              const std::string& path) {
    // Only a mount point can start another file system; the device number tells one for free.
    if (identity.device == levels_.back().identity.device) {
        return false;
    }
    struct statfs fileSystem {};
    if (const int result = ops_.StatFileSystem(fd, &fileSystem); result < 0) {
        ThrowInOut(result, path);
    }
    return IsPseudoFileSystem(static_cast<long>(fileSystem.f_type));
}

void LinuxDirectoryTree::PushLevel(UniqueFd fd, Identity identity, bool readable,
                                   std::size_t parentPathLength) {
    const std::size_t begin = names_.size();
    if (readable) {
        ReadListing(fd.Get(), path_);
    }
    PushListedLevel(std::move(fd), identity, begin, parentPathLength, readable);
}

void LinuxDirectoryTree::PushListedLevel(UniqueFd fd, Identity identity, std::size_t begin,
                                         std::size_t parentPathLength, bool listed) {
    levels_.push_back(
        Level{std::move(fd), identity, begin, names_.size(), parentPathLength, listed});
    onPath_.insert(identity);
    if (levels_.size() - firstHeld_ > descriptorBudget_) {
        GiveUpOldestDescriptor();
    }
}

void LinuxDirectoryTree::ReadListing(int fd, const std::string& path) {
    if (listingBuffer_.empty()) {
        listingBuffer_.resize(kListingBufferSize);
    }
    for (;;) {
        const long bytes = ops_.ReadEntries(fd, listingBuffer_.data(), listingBuffer_.size());
        if (bytes == 0) {
            return;
        }
        if (bytes < 0) {
            ThrowInOut(bytes, path);  // a listing cut short must not pass for a complete one
        }
        AppendTypedNames(listingBuffer_.data(), static_cast<std::size_t>(bytes),
                         allNames_ || reportUncounted_, names_);
    }
}

void LinuxDirectoryTree::Leave() {
    opened_.Reset();
    onPath_.erase(levels_.back().identity);
    path_.resize(levels_.back().parentPathLength);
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
            ThrowInOut(fd, path_);
        }
        UniqueFd up(fd);
        if (IdentityOf(fd, path_) != parent.identity) {
            throw EInOutError(ENOENT, path_);
        }
        parent.fd = std::move(up);
        firstHeld_ = parentIndex;
    }
    if (const int result = ops_.ChangeDirectory(parent.fd.Get()); result < 0) {
        ThrowInOut(result, path_);
    }
}

LinuxDirectoryTree::Identity LinuxDirectoryTree::IdentityOf(int fd, const std::string& path) {
    struct stat status {};
    if (const int result = ops_.Stat(fd, &status); result < 0) {
        ThrowInOut(result, path);
    }
    return Identity{status.st_dev, status.st_ino};
}

int LinuxDirectoryTree::OpenToEnter(const char* name, bool& readable) {
    const int fd = OpenDirectory(name, kListFlags);
    if (fd != -EACCES) {
        return fd;
    }
    readable = false;  // a directory that cannot be read counts as empty
    return OpenDirectory(name, kEnterFlags);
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
