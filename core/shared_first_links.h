#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/first_links.h"

namespace korvala {

// A file's identity mixed into 64 bits (splitmix64's finaliser): inode numbers come in runs, and
// a plain modulo of them would give runs of files to one set or one process.
inline std::uint64_t MixedIdentity(std::uint64_t fileSystem, std::uint64_t inode) {
    const auto mix = [](std::uint64_t value) {
        value ^= value >> 30;
        value *= 0xbf58476d1ce4e5b9ULL;
        value ^= value >> 27;
        value *= 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    };
    return mix(inode ^ mix(fileSystem));
}

// FirstLinks for the threads of one walk: the identities split over a number of sets by their
// mixed identity's top bits, each set behind a lock of its own, so that threads meeting different
// files seldom wait for one another. One set behind one lock made 15 threads walk a million files
// of two links in 2 s, against 0.2 s without the link rule.
class SharedFirstLinks {
public:
    // As FirstLinks::Counts, from any thread.
    bool Counts(std::uint64_t fileSystem, std::uint64_t inode, std::uint32_t linkCount) {
        if (linkCount <= 1) {
            return true;
        }
        Shard& shard = shards_[MixedIdentity(fileSystem, inode) >> (64 - kShardBits)];
        const std::lock_guard lock(shard.mutex);
        return shard.links.Counts(fileSystem, inode, linkCount);
    }

    // The multiply-linked files met so far.
    std::size_t Remembered() {
        std::size_t remembered = 0;
        for (Shard& shard : shards_) {
            const std::lock_guard lock(shard.mutex);
            remembered += shard.links.Remembered();
        }
        return remembered;
    }

private:
    static constexpr unsigned kShardBits = 6;
    // A cache line each, so that two threads' locks do not share one.
    struct alignas(64) Shard {
        std::mutex mutex;
        FirstLinks links;
    };
    std::array<Shard, std::size_t{1} << kShardBits> shards_;
};

}  // namespace korvala
