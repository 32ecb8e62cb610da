#include "routed_links.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "checked_math.h"
#include "errors.h"

namespace korvala {

namespace {

// splitmix64's finaliser: inode numbers come in runs, and a plain modulo of them would give
// runs of files to one process.
std::uint64_t Mixed(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

template <typename Value>
void Put(std::vector<char>& out, Value value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

template <typename Value>
Value Get(const char*& at) {
    Value value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

RoutedLinks::RoutedLinks(std::uint32_t process, std::uint32_t processes)
    : process_(process), outgoing_(processes) {}

std::uint32_t RoutedLinks::Owner(std::uint64_t fileSystem, std::uint64_t inode,
                                 std::uint32_t processes) {
    return static_cast<std::uint32_t>(Mixed(inode ^ Mixed(fileSystem)) % processes);
}

bool RoutedLinks::CountsHere(std::uint64_t fileSystem, std::uint64_t inode, std::int64_t bytes) {
    const std::uint32_t owner =
        Owner(fileSystem, inode, static_cast<std::uint32_t>(outgoing_.size()));
    const std::lock_guard lock(mutex_);
    if (owner == process_) {
        return owned_.Counts(fileSystem, inode, 2);
    }
    std::vector<char>& batch = outgoing_[owner];
    if (batch.empty()) {
        batch.reserve(kBatchLinks * kLinkBytes);
    }
    Put(batch, fileSystem);
    Put(batch, inode);
    Put(batch, bytes);
    return false;
}

std::vector<LinkBatch> RoutedLinks::Take(bool all) {
    std::vector<LinkBatch> taken;
    const std::lock_guard lock(mutex_);
    for (std::size_t owner = 0; owner < outgoing_.size(); ++owner) {
        std::vector<char>& batch = outgoing_[owner];
        if (!batch.empty() && (all || batch.size() >= kBatchLinks * kLinkBytes)) {
            taken.push_back(LinkBatch{static_cast<std::uint32_t>(owner), std::move(batch)});
            batch = std::vector<char>();
        }
    }
    return taken;
}

void RoutedLinks::Receive(const char* batch, std::size_t bytes) {
    if (bytes % kLinkBytes != 0) {
        throw EInOutError(EPROTO);
    }
    const char* at = batch;
    const char* const end = batch + bytes;
    const std::lock_guard lock(mutex_);
    while (at < end) {
        const auto fileSystem = Get<std::uint64_t>(at);
        const auto inode = Get<std::uint64_t>(at);
        const auto allocated = Get<std::int64_t>(at);
        if (allocated < 0 ||
            Owner(fileSystem, inode, static_cast<std::uint32_t>(outgoing_.size())) != process_) {
            throw EInOutError(EPROTO);
        }
        if (owned_.Counts(fileSystem, inode, 2)) {
            CheckedAdd(received_, allocated);
        }
    }
}

std::int64_t RoutedLinks::ReceivedBytes() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

std::size_t RoutedLinks::Remembered() const {
    const std::lock_guard lock(mutex_);
    return owned_.Remembered();
}

}  // namespace korvala
