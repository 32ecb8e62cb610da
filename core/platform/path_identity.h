#pragma once

#include <cstdint>
#include <string>

namespace korvala {

// What a path is on disk now, to tell whether it is still the directory a scan met there.
struct PathIdentity {
    enum class Kind : std::uint8_t {
        Directory,
        Link,     // a symbolic link (on Windows also a junction or another reparse point)
        Missing,  // gone, not a directory, or not to be looked at
    };
    Kind kind = Kind::Missing;
    std::uint64_t fileSystem = 0;  // the system's own number: st_dev, or the volume's serial
    std::uint64_t inode = 0;       // st_ino, or the file's index on its volume

    bool operator==(const PathIdentity&) const = default;
};

// The identity of `path`, a full path (UTF-8 on Windows): of the link at its end, if there is
// one, unless told to follow it (the root of a scan may be a link: the walk began where it led).
PathIdentity IdentifyPath(const std::string& path, bool followLink = false);

}  // namespace korvala
