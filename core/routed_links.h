#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/shared_first_links.h"

namespace korvala {

// The identities of multiply-linked files met by one process of a walk shared with others, for
// the process that owns them: 24 bytes a link (file system, inode, allocated bytes).
struct LinkBatch {
    std::uint32_t owner;  // the process, from 0
    std::vector<char> bytes;
};

// The link rule of a disk-usage count spread over the processes of a shared walk, where no
// order tells a file's first link: which link counts the bytes does not change the totals, only
// that one does. Each file of several links belongs to one process by its identity (a hash of
// its file system's shared name and its inode, modulo the processes), which remembers the
// identities it owns and counts a file's bytes the first time it meets any of them. The process
// that meets a link counts it as a file; its bytes it counts itself only for an identity it owns,
// and otherwise sends them to the owner in a batch. So memory grows with the multiply-linked files
// only, spread over the processes, plus a batch being filled for each other process.
//
//   RoutedLinks links(rank, processes);
//   if (links.CountsHere(fileSystem, inode, bytes)) { add bytes }   // on any worker thread
//   for (LinkBatch& batch : links.Take(idle)) { send batch.bytes to batch.owner }
//   links.Receive(data, size);          // a batch another process sent here
//   links.ReceivedBytes();              // at the end, added to this process's figures
class RoutedLinks {
public:
    // The links a batch holds before it is sent while the walk is busy: 48 KiB a message.
    static constexpr std::size_t kBatchLinks = 2048;
    static constexpr std::size_t kLinkBytes = 24;

    RoutedLinks(std::uint32_t process, std::uint32_t processes);

    // The process that owns a file, the same in every process of the job.
    static std::uint32_t Owner(std::uint64_t fileSystem, std::uint64_t inode,
                               std::uint32_t processes);

    // Whether this process counts the `bytes` of this link of a file of several now: when it
    // owns the file and has not met it before. A link of a file owned elsewhere is queued for
    // its owner, and false. `fileSystem` must name the file system alike in every process.
    bool CountsHere(std::uint64_t fileSystem, std::uint64_t inode, std::int64_t bytes);

    // The batches to send: those full enough, or with `all` every one not empty. A batch taken
    // is the caller's to deliver.
    std::vector<LinkBatch> Take(bool all);

    // Counts the links of a batch another process sent here: the bytes of each file not met
    // before. Throws EInOutError(EPROTO) for bytes that are not a batch of files this process
    // owns, EIntOverflow when the
    // sum goes past its range.
    void Receive(const char* batch, std::size_t bytes);

    // The bytes of files this process owns whose first link another process met.
    std::int64_t ReceivedBytes() const;
    // The identities this process owns and has met.
    std::size_t Remembered();

private:
    // A batch being filled for one process, behind a lock of its own.
    struct Outgoing {
        std::mutex mutex;
        std::vector<char> batch;
    };

    const std::uint32_t process_;
    const std::uint32_t processes_;
    SharedFirstLinks owned_;
    std::unique_ptr<Outgoing[]> outgoing_;  // for each process; empty for this one
    mutable std::mutex receivedMutex_;
    std::int64_t received_ = 0;
};

}  // namespace korvala
