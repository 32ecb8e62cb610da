#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/directory_ops.h"
#include "platform/unique_fd.h"
#include "scan.h"
#include "scan_texts.h"
#include "scan_totals.h"

namespace korvala {

// Walks the current directory and everything below it, depth first and pre-order, adding every
// counted entry to `totals` and reporting it to `progress`.
//
// The walk keeps its own stack instead of recursing, so depth is bounded by memory only; each
// level holds the names its listing left to visit and, for as many levels nearest the current one
// as the open-file limit allows, a descriptor to come back to. Farther levels give their
// descriptor up and are re-entered through ".." checked against their device and inode, so a tree
// deeper than the descriptor limit is walked all the same. Memory grows with the depth and the size
// of the directories on the current path, never with the number of entries seen so far.
class TreeWalker {
public:
    TreeWalker(std::string_view root, const ProgressSink& progress, const Separators& separators,
               ScanStatistics& totals, DirectoryOps& ops);
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // Leaves the current directory where it began when it returns normally; throws EInOutError or
    // EIntOverflow otherwise, with `totals` holding what was counted so far.
    void Walk();

private:
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };
    struct IdentityHash {
        std::size_t operator()(const Identity& identity) const noexcept {
            return std::hash<ino_t>()(identity.inode) * 31 + std::hash<dev_t>()(identity.device);
        }
    };
    struct Level {
        UniqueFd fd;  // invalid once given up to stay under the descriptor budget
        Identity identity;
        std::size_t next;  // offset in names_ of the next name to visit
        std::size_t end;   // offset in names_ just past this level's names
    };

    void Visit(const char* name);
    void Enter(const char* name, const struct stat& status);
    void Leave();
    // Pushes a level for the directory `fd` has just been entered; reads its listing when readable.
    void PushLevel(UniqueFd fd, Identity identity, bool readable);
    void ReadListing(int fd);
    int OpenDirectory(const char* name, int flags);
    // The device and inode of the open directory `fd`.
    Identity IdentityOf(int fd);
    bool GiveUpOldestDescriptor();
    bool ShouldStayOutside(int fd, const struct stat& status);

    ProgressLineBuilder progressLine_;
    const ProgressSink& progress_;
    ScanStatistics& totals_;
    DirectoryOps& ops_;
    const std::size_t descriptorBudget_;

    std::vector<Level> levels_;
    std::size_t firstHeld_ = 0;  // levels from here to the top hold their descriptor
    std::unordered_set<Identity, IdentityHash> onPath_;
    // The names still to visit on every level, NUL-terminated, the deepest level's last.
    std::vector<char> names_;
    std::vector<char> listingBuffer_;
};

}  // namespace korvala
