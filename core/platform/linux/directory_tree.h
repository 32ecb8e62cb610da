#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/platform/directory_tree.h"
#include "directory_identity.h"
#include "directory_ops.h"
#include "unique_fd.h"

namespace korvala {

// The directory tree on Linux, through the system calls of `ops`.
//
// Each level holds the counted names its listing left to visit (all read when the level is
// entered; their status is asked one by one as the walk reaches them, a listed directory's from
// the descriptor opened for it, which Enter then uses) and, for as many levels
// nearest the current one as the open-file limit allows, a descriptor to come back to. Farther
// levels give their descriptor up and are re-entered through ".." checked against their device and
// inode, so a tree deeper than the descriptor limit is walked all the same. Memory grows with the
// depth and the size of the directories on the current path, never with the number of entries
// seen so far.
class LinuxDirectoryTree final : public DirectoryTree {
public:
    explicit LinuxDirectoryTree(DirectoryOps& ops);
    LinuxDirectoryTree(const LinuxDirectoryTree&) = delete;
    LinuxDirectoryTree& operator=(const LinuxDirectoryTree&) = delete;

    void EnterRoot(const std::string& root) override;
    void ListCurrent() override;
    bool Next(DirectoryEntry& entry) override;
    bool Enter(const DirectoryEntry& entry) override;
    void Leave() override;
    void SetCountingRule(const CountingRule& rule) override;
    void ReportUncounted(bool report) override;
    EntryMark Refusal() const override { return refusal_; }
    bool ListedNothing() const override { return !levels_.back().listed; }
    void DescribeRoot(DirectoryEntry& root) const override;

private:
    using Identity = DirectoryIdentity;
    using IdentityHash = DirectoryIdentityHash;
    struct Level {
        UniqueFd fd;  // invalid once given up to stay under the descriptor budget
        Identity identity;
        std::size_t next;              // offset in names_ of the next name to visit
        std::size_t end;               // offset in names_ just past this level's names
        std::size_t parentPathLength;  // path_ of the level above
        bool listed;                   // false for a directory entered but not readable
    };

    // Pushes a level for the directory `fd` has just been entered, path_; reads its listing when
    // readable.
    void PushLevel(UniqueFd fd, Identity identity, bool readable, std::size_t parentPathLength);
    // Pushes a level whose listing names_ holds from `begin` on (none when not `listed`).
    void PushListedLevel(UniqueFd fd, Identity identity, std::size_t begin,
                         std::size_t parentPathLength, bool listed);
    // Whether Enter is to count the directory `fd`, just opened at path_, without entering it,
    // and why (refusal_).
    bool Refuses(int fd, const Identity& identity);
    // Appends the listing of `fd`, the directory at `path`, to names_.
    void ReadListing(int fd, const std::string& path);
    // Opens the listed directory `name` for the Enter that may follow and takes its status from
    // the descriptor: 0, or the open's -errno.
    int OpenListedDirectory(const char* name, std::size_t length, struct stat* status);
    // Opens the listed directory `name` to read it, or when that is denied only to enter it
    // (`readable` then false): the descriptor or -errno.
    int OpenToEnter(const char* name, bool& readable);
    int OpenDirectory(const char* name, int flags);
    // The device and inode of the open directory `fd`, at `path`.
    Identity IdentityOf(int fd, const std::string& path);
    bool GiveUpOldestDescriptor();
    bool IsOnPseudoFileSystem(int fd, const Identity& identity, const std::string& path);
    // Appends the entry `name` of the innermost level to path_.
    void AppendToPath(std::string_view name);
    // The full path of the entry `name` of the innermost level, for an error to name.
    std::string PathOf(std::string_view name);

    DirectoryOps& ops_;
    const std::size_t descriptorBudget_;

    std::vector<Level> levels_;
    std::size_t firstHeld_ = 0;  // levels from here to the top hold their descriptor
    std::unordered_set<Identity, IdentityHash> onPath_;
    // The innermost level's directory, as the root was given (or as the system names the current
    // directory, for a walk that began without EnterRoot) and the names entered below it: what an
    // error names.
    std::string path_;
    // The directory Next has just reported, when it opened it, until Enter, Next or Leave.
    UniqueFd opened_;
    Identity openedIdentity_{};
    bool openedReadable_ = false;
    // The names still to visit on every level, each after its d_type byte and NUL-terminated, the
    // deepest level's last.
    std::vector<char> names_;
    std::vector<char> listingBuffer_;

    // The counting rule's parts the tree applies, and whether it reports what it does not count.
    bool allNames_ = false;
    bool oneFileSystem_ = false;
    bool reportUncounted_ = false;
    EntryMark refusal_ = EntryMark::Loop;  // why the last Enter that returned false did not enter
    struct stat rootStatus_ {};            // the first level's, for DescribeRoot
};

}  // namespace korvala
