#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/entry_sink.h"

namespace korvala {

struct CountingRule;

// What the listing tells of an entry beyond its name, kind and size: what the system's own
// directory tree needs, when asked to enter the entry, to decide whether it may.
struct EntryIdentity {
#ifdef _WIN32
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits as listed
    std::uint32_t reparseTag = 0;  // the reparse tag as listed, for a reparse point
#else
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
#endif
};

// One counted entry of a listing.
struct DirectoryEntry {
    std::string_view name;  // UTF-8 on Windows, the system's bytes elsewhere; valid until the next
                            // call on the tree
    bool isDirectory = false;
    std::int64_t size = 0;  // apparent size in bytes, all 64 bits of it
    EntryIdentity identity;
    // What a breakdown writes beside the figures. The tree fills them always; only kind and
    // counted cost anything, and both come with the listing.
    EntryKind kind = EntryKind::File;
    std::int64_t allocatedSize = 0;  // allocated bytes: st_blocks x 512, or the listing's own
    std::uint64_t inode = 0;         // the file's number within its file system; 0 where none
    std::uint32_t linkCount = 1;     // hard links; 1 where the listing gives none (Windows)
    std::uint64_t fileSystem = 0;    // the system's number of its file system, within a process
    // False for a name the counting rule leaves out, reported only to a tree told to
    // ReportUncounted: the walk passes it to the entry sink and counts nothing of it, and it has
    // no sizes or identity.
    bool counted = true;
};

// The file system as the walk sees it: a current directory that moves down into a listed
// subdirectory and back up, and, for every directory on the way down, one open listing that
// yields its counted entries in the order the system keeps them. The walk (TreeWalker) drives it;
// the system's own is SystemDirectoryTree(), and a test double may wrap that one.
//
//   tree.EnterRoot("/data");   tree.ListCurrent();
//   while (tree.Next(e)) { if (e.isDirectory && tree.Enter(e)) { ...same one level down... } }
//   tree.Leave();
//
// Every failure is thrown as EInOutError with the system's error number; whatever the tree holds
// open is released by its destructor, so an error passing through leaks nothing.
class DirectoryTree {
public:
    virtual ~DirectoryTree() = default;

    // Makes the directory named by its full text the current directory.
    virtual void EnterRoot(const std::string& root) = 0;
    // Begins the listing of the current directory: the walk's first level. A directory that may
    // be entered but not listed has no entries.
    virtual void ListCurrent() = 0;
    // The next counted entry of the innermost listing (one whose name IsCountedName accepts), in
    // the system's order; false at its end. An entry gone between the listing and its status is
    // left out. A listing that fails part way is an error, never a short listing.
    virtual bool Next(DirectoryEntry& entry) = 0;
    // Enters the directory that Next has just reported and begins its listing: true. False when
    // it must be counted but not entered: a loop back to a directory being walked, a pseudo file
    // system, a junction or directory link. Throws when the directory cannot be entered, the error
    // naming it, and leaves the tree as it was: a walk that goes on past it calls Next next.
    virtual bool Enter(const DirectoryEntry& entry) = 0;
    // Ends the innermost listing and, unless it was the first level, changes to the parent
    // directory: after the last Leave the current directory is the root again.
    virtual void Leave() = 0;

    // What the walk counts, set before EnterRoot or at the latest before ListCurrent: whether names
    // beginning with "." are counted and entered, and whether Enter refuses a directory on another
    // file system than the root's (Refusal then OtherFileSystem). The default is CountingRule{}.
    // Sizes stay as they are: the walk counts allocatedSize instead of size under diskUsage, so a
    // tree whose allocated bytes cost a call of their own need fill them only then.
    virtual void SetCountingRule(const CountingRule& /*rule*/) {}
    // Whether Next also yields the names the counting rule leaves out, with `counted` false.
    virtual void ReportUncounted(bool /*report*/) {}
    // Why the last Enter that returned false did not enter: Loop, PseudoFileSystem,
    // OtherFileSystem (a junction or directory link on Windows is a Loop), or Unreadable for a
    // directory that could be entered but not listed (Enter then returns true with no entries:
    // see ListedNothing).
    virtual EntryMark Refusal() const { return EntryMark::Loop; }
    // Whether the innermost listing begun could not be read: a directory that may be entered but
    // not listed, which has no entries.
    virtual bool ListedNothing() const { return false; }
    // The walk's first level's own facts, after ListCurrent: its sizes, identity and file system,
    // kind Directory; the name is left to the walk. The default knows nothing of them.
    virtual void DescribeRoot(DirectoryEntry& root) const {
        root = DirectoryEntry{};
        root.isDirectory = true;
        root.kind = EntryKind::Directory;
    }
};

// The system's own directory tree, fresh for one walk.
std::unique_ptr<DirectoryTree> SystemDirectoryTree();

// The same, for a walk of the root that EnterScanRoot (core/current_directory.h) has entered and
// named `root`: its first level is the current directory, or on Windows, for a root too long to
// be one, `root` itself, entered in name only.
std::unique_ptr<DirectoryTree> EnteredRootTree(const std::string& root);

}  // namespace korvala
