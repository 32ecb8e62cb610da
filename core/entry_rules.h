#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace korvala {

// Numbers the file systems a stream of entries meets, in the order it meets them: the first
// (the root's) is 0. The system's own device numbers differ from one machine to the next.
class FileSystemNumbers {
public:
    std::uint32_t Number(std::uint64_t device) {
        const auto [place, added] =
            numbers_.try_emplace(device, static_cast<std::uint32_t>(numbers_.size()));
        return place->second;
    }

private:
    std::unordered_map<std::uint64_t, std::uint32_t> numbers_;
};

// The link rule of disk usage: a file of several hard links counts its bytes once, at the
// first link met. Holds only the files of more than one link.
class FirstLinks {
public:
    // Whether this link of the file (device, inode) of `linkCount` links is its first one met.
    bool Counts(std::uint64_t device, std::uint64_t inode, std::uint32_t linkCount) {
        return linkCount <= 1 || seen_.insert(Identity{device, inode}).second;
    }

private:
    struct Identity {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const {
            return std::hash<std::uint64_t>()(identity.inode * 0x9E3779B97F4A7C15ULL ^
                                              identity.device);
        }
    };
    std::unordered_set<Identity, IdentityHash> seen_;
};

}  // namespace korvala
