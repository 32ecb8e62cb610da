#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace korvala {

// The link rule of a disk-usage count: a file of several hard links counts its bytes once, at
// the first of its links the walk meets in the one-thread order. Only files of more than one link
// are remembered, so memory grows with the multiply-linked files met, never with the others.
//
//   FirstLinks links;
//   links.Counts(device, inode, 2);  // true: the first link met
//   links.Counts(device, inode, 2);  // false: a later one, whose bytes are not counted again
class FirstLinks {
public:
    // Whether the bytes of the file (`inode` within file system `fileSystem`, `linkCount` links)
    // are to be counted at this link: always for a file of one link, and for the first link met
    // of any other. `fileSystem` is any number that tells the walk's file systems apart.
    bool Counts(std::uint64_t fileSystem, std::uint64_t inode, std::uint32_t linkCount) {
        return linkCount <= 1 || met_.insert(Identity{fileSystem, inode}).second;
    }

    // The multiply-linked files met so far.
    std::size_t Remembered() const { return met_.size(); }

private:
    struct Identity {
        std::uint64_t fileSystem;
        std::uint64_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const noexcept {
            return std::hash<std::uint64_t>()(identity.inode) * 31 +
                   std::hash<std::uint64_t>()(identity.fileSystem);
        }
    };

    std::unordered_set<Identity, IdentityHash> met_;
};

}  // namespace korvala
