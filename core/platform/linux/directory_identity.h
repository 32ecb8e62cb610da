#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace korvala {

// Which directory a descriptor or a status names: two are the same directory exactly when both
// numbers agree, whatever path led to them.
struct DirectoryIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const DirectoryIdentity&) const = default;
};

struct DirectoryIdentityHash {
    std::size_t operator()(const DirectoryIdentity& identity) const noexcept {
        return std::hash<ino_t>()(identity.inode) * 31 + std::hash<dev_t>()(identity.device);
    }
};

}  // namespace korvala
