#include "core/current_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/platform/directory_tree.h"
#include "core/platform/open_file_limit.h"
#include "directory_identity.h"
#include "directory_ops.h"
#include "directory_tree.h"
#include "logical_path.h"
#include "unique_fd.h"

namespace korvala {

namespace {

// Which directory `path` leads to, links followed; none when it leads to none.
std::optional<DirectoryIdentity> IdentityAt(const std::string& path) {
    DirectoryOps& ops = SystemDirectoryOps();
    const int fd = OpenPath(ops, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const UniqueFd directory(fd);
    struct stat status {};
    if (ops.Stat(fd, &status) < 0) {
        return std::nullopt;
    }
    return DirectoryIdentity{status.st_dev, status.st_ino};
}

// The current directory by the name its user knows it by: $PWD, which a shell keeps as the path
// `cd` was given, links and all, where it is absolute and leads to the current directory (a
// $PWD left from elsewhere does not); else the name the system reports; empty when the system
// cannot name it either.
std::string WorkingDirectoryByName() {
    const char* shells = std::getenv("PWD");
    if (shells != nullptr && shells[0] == '/') {
        const std::optional<DirectoryIdentity> named = IdentityAt(shells);
        if (named && named == IdentityAt(".")) {
            return shells;
        }
    }
    try {
        return CurrentDirectory();
    } catch (const EInOutError&) {
        return {};
    }
}

}  // namespace

void ChangeDirectory(const std::string& path) {
    if (const int result = ChangeDirectoryToPath(SystemDirectoryOps(), path); result < 0) {
        throw EInOutError::AtGivenPath(-result, path);
    }
}

std::string EnterScanRoot(const std::string& path) {
    const bool relative = !path.starts_with('/');
    const std::string base = relative ? WorkingDirectoryByName() : std::string();
    ChangeDirectory(path);
    if (relative && base.empty()) {
        return CurrentDirectory();
    }
    // Folding ".." by name is wrong after a link that leads elsewhere ("link/.." is its target's
    // parent): the name is kept only where it leads to the directory entered. Nothing is walked
    // by it.
    std::string named = FoldedByName(relative ? base + "/" + path : path);
    const std::optional<DirectoryIdentity> entered = IdentityAt(".");
    if (entered && IdentityAt(named) == entered) {
        return named;
    }
    return CurrentDirectory();
}

std::unique_ptr<DirectoryTree> EnteredRootTree(const std::string& root) {
    // The root entered is the current directory; its errors name it as the caller named it.
    RaiseOpenFileLimit();
    auto tree = std::make_unique<LinuxDirectoryTree>(SystemDirectoryOps());
    tree->NameCurrent(root);
    return tree;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    // ERANGE means the path did not fit: the buffer doubles from 4096 bytes and the call is
    // repeated.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw EInOutError(errno);
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace korvala
