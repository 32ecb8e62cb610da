/*
 * Moves the process into a directory and reads back where it is. A scan's root must be entered
 * before it is named, since its full path is whatever the system then reports.
 */
#include "core/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/errors.h"
#include "core/platform/directory_tree.h"
#include "directory_ops.h"

namespace korvala {

void ChangeDirectory(const std::string& path) {
    if (const int result = ChangeDirectoryToPath(SystemDirectoryOps(), path); result < 0) {
        ThrowInOut(result, path);
    }
}

std::string EnterScanRoot(const std::string& path) {
    ChangeDirectory(path);
    return CurrentDirectory();
}

std::unique_ptr<DirectoryTree> EnteredRootTree(const std::string& /*root*/) {
    return SystemDirectoryTree();  // the root entered is the current directory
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
