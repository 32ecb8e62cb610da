#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace korvala {

// Why the walk met an entry it did not go into, or did not count.
enum class EntryMark : std::uint8_t {
    None,              // an ordinary entry: a file, or a directory the walk entered
    PseudoFileSystem,  // a directory on a kernel's pseudo file system: counted, not entered
    Loop,  // a directory that leads back into the tree being walked: counted, not entered
    OtherFileSystem,  // a directory on another file system than the root's (one file system only)
    Unreadable,       // a directory that could not be entered or listed: counted, empty
    NotCounted,       // a name the counting rule leaves out (beginning with "."): no sizes
};

// The kind of an entry, as a reader of a breakdown tells them apart.
enum class EntryKind : std::uint8_t {
    File,       // a regular file
    Directory,  // a directory, entered or not (see EntryMark)
    Other,      // anything else: a symbolic link, a device, a FIFO, a socket
};

// One entry as the walk met it. The name is the entry's own (the root's is the root as the
// results name it), as the system's bytes (UTF-8 on Windows), valid only during the call.
struct EntryFacts {
    std::string_view name;
    EntryKind kind = EntryKind::File;
    EntryMark mark = EntryMark::None;
    std::int64_t apparentSize = 0;   // its own, never a subtree's
    std::int64_t allocatedSize = 0;  // its own allocated bytes (Linux: st_blocks x 512)
    std::uint64_t inode = 0;         // 0 where the system gives none
    std::uint32_t linkCount = 1;     // hard links; 1 where the system gives none
    // The file system it is on, numbered in the order the walk meets file systems: the root's
    // is 0. Never the system's own device number, which differs from one machine to the next.
    std::uint32_t fileSystem = 0;
    // Whether the entry's bytes were counted in the figures: false for a later link of a file
    // already counted under --disk-usage, and for a NotCounted entry.
    bool bytesCounted = true;
};

// Files passed on as one figure instead of one call each: how many, and their bytes. Each is a
// counted non-directory (kind File or Other, mark None) on its directory's own file system whose
// bytes are counted (bytesCounted).
struct FilesSummary {
    std::int64_t files = 0;
    std::int64_t apparentSize = 0;
    std::int64_t allocatedSize = 0;
};

// The consumer of a walk's entries, called in the one-thread walk's order whatever the job count
// or the number of processes: depth first and pre-order, each directory's entries in the order
// its listing gives them. Calls come from one thread at a time. A walk given none pays nothing
// for it.
//
//   sink.EnterDirectory(root);              // the root, named as the results name it
//   sink.Entry(file);                       // a file, or a directory not entered (its mark)
//   sink.EnterDirectory(sub); ... sink.LeaveDirectory();
//   sink.LeaveDirectory();                  // the root's end: the walk is whole
//
// A walk that fails stops calling, with directories still open: a consumer must not take that
// for a whole walk. What a consumer throws ends the walk with that error.
//
// A consumer that needs no more of most files than what they add up to says so through
// SummarizedBelow: then a walk may pass such files on in Files calls instead of Entry ones, which
// costs a walk on several threads far less than one call an entry.
class EntrySink {
public:
    static constexpr std::int64_t kEveryEntry = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kNoEntry = std::numeric_limits<std::int64_t>::max();

    virtual ~EntrySink() = default;

    // A directory the walk enters; its entries follow, then LeaveDirectory.
    virtual void EnterDirectory(const EntryFacts& directory) = 0;
    // Any entry not entered: a file or other non-directory, or a directory with a mark.
    virtual void Entry(const EntryFacts& entry) = 0;
    // The end of the innermost directory entered.
    virtual void LeaveDirectory() = 0;

    // Files whose bytes as the walk counts them (allocated under the disk-usage rule) are below
    // this may come in Files calls, and then non-directories not counted (NotCounted) do not come
    // at all; directories and larger files always come one by one. It may grow as the walk goes
    // on, never fall: a walk may go by what it said earlier. kEveryEntry: every entry, one call
    // each.
    virtual std::int64_t SummarizedBelow() const { return kEveryEntry; }
    // Some files of the innermost directory, anywhere among its entries, in place of their Entry
    // calls.
    virtual void Files(const FilesSummary& /*files*/) {}
    // Forgets every call: the walk starts again from the root. Asked only of a sink that has had
    // Files calls, which a walk cannot take up where another left off.
    virtual void Restart() {}
};

}  // namespace korvala
