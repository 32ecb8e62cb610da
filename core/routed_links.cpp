/*
 * Decides for each link whether its bytes count in this process, and queues the others for the
 * file's owner. CountsHere and Receive consult the same owned_ set, so a file met both here and
 * through a batch is counted once. Bytes accepted by CountsHere are the caller's to add, while
 * those accepted by Receive gather in received_, so a full total needs both.
 */
#include "routed_links.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "byte_fields.h"
#include "checked_math.h"
#include "errors.h"

namespace korvala {

RoutedLinks::RoutedLinks(std::uint32_t process, std::uint32_t processes)
    : process_(process),
      processes_(processes),
      outgoing_(std::make_unique<Outgoing[]>(processes)) {}

std::uint32_t RoutedLinks::Owner(std::uint64_t fileSystem, std::uint64_t inode,
                                 std::uint32_t processes) {
    // The remainder needs a nonzero process count, and the same one everywhere for owners to
    // agree.
    return static_cast<std::uint32_t>(MixedIdentity(fileSystem, inode) % processes);
}

bool RoutedLinks::CountsHere(std::uint64_t fileSystem, std::uint64_t inode, std::int64_t bytes) {
    const std::uint32_t owner = Owner(fileSystem, inode, processes_);
    if (owner == process_) {
        return owned_.Counts(fileSystem, inode, 2);
    }
    Outgoing& outgoing = outgoing_[owner];
    const std::lock_guard lock(outgoing.mutex);
    if (outgoing.batch.empty()) {
        outgoing.batch.reserve(kBatchLinks * kLinkBytes);
    }
    // Receive reads these three fields in the same order and widths.
    PutField(outgoing.batch, fileSystem);
    PutField(outgoing.batch, inode);
    PutField(outgoing.batch, bytes);
    return false;
}

std::vector<LinkBatch> RoutedLinks::Take(bool all) {
    std::vector<LinkBatch> taken;
    for (std::uint32_t owner = 0; owner < processes_; ++owner) {
        Outgoing& outgoing = outgoing_[owner];
        // Locks one owner at a time, so a link queued behind the loop waits for the next call; the
        // last Take(true) must follow the last CountsHere.
        const std::lock_guard lock(outgoing.mutex);
        if (!outgoing.batch.empty() && (all || outgoing.batch.size() >= kBatchLinks * kLinkBytes)) {
            taken.push_back(LinkBatch{owner, std::move(outgoing.batch)});
            outgoing.batch = std::vector<char>();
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
    const std::lock_guard lock(receivedMutex_);
    while (at < end) {
        const auto fileSystem = GetField<std::uint64_t>(at);
        const auto inode = GetField<std::uint64_t>(at);
        const auto allocated = GetField<std::int64_t>(at);
        // A file owned elsewhere could be counted both here and by its owner, and a negative size
        // would lower the sum.
        if (allocated < 0 || Owner(fileSystem, inode, processes_) != process_) {
            throw EInOutError(EPROTO);
        }
        if (owned_.Counts(fileSystem, inode, 2)) {
            CheckedAdd(received_, allocated);
        }
    }
}

std::int64_t RoutedLinks::ReceivedBytes() const {
    const std::lock_guard lock(receivedMutex_);
    return received_;
}

std::size_t RoutedLinks::Remembered() {
    return owned_.Remembered();
}

}  // namespace korvala
