/*
 * Reduces a path to a directory's device and inode numbers or the mark of a symbolic link;
 * anything else, a failed status call included, gives a default PathIdentity.
 */
#include "core/platform/path_identity.h"

#include <sys/stat.h>

namespace korvala {

PathIdentity IdentifyPath(const std::string& path, bool followLink) {
    struct stat status {};
    if ((followLink ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0) {
        return {};
    }
    // Only lstat reports a link; with followLink set, a dangling one has already failed above.
    if (S_ISLNK(status.st_mode)) {
        return {.kind = PathIdentity::Kind::Link};
    }
    if (!S_ISDIR(status.st_mode)) {
        return {};
    }
    return {.kind = PathIdentity::Kind::Directory,
            .fileSystem = static_cast<std::uint64_t>(status.st_dev),
            .inode = static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace korvala
