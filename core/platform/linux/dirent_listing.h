#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvala {

// Appends to `names` the counted names (IsCountedName) among the linux_dirent64 records that a
// getdents64 call placed in the first `bytes` bytes of `buffer`, in their order, each followed by
// a NUL.
void AppendCountedNames(const char* buffer, std::size_t bytes, std::vector<char>& names);

// As AppendCountedNames, with each name preceded by one byte: its record's d_type (DT_DIR,
// DT_UNKNOWN, ...), which tells the walk whether to open the entry before asking its status.
void AppendCountedTypedNames(const char* buffer, std::size_t bytes, std::vector<char>& names);

// As AppendCountedTypedNames, keeping also the names beginning with "." (never "." or "..")
// when `dotNames`: for a walk that counts them, or reports them as left out.
void AppendTypedNames(const char* buffer, std::size_t bytes, bool dotNames,
                      std::vector<char>& names);

// A counted entry of a listing, its name pointing into the listing's buffer.
struct ListedEntry {
    ino_t inode;
    const char* name;
    std::uint32_t position = 0;  // the caller's to fill: where it stands in the whole listing
    unsigned char type = 0;      // the record's d_type
    bool counted = true;         // false for a name the counting rule leaves out
};

// Replaces `entries` with the counted entries among the records in the first `bytes` bytes of
// `buffer`, in their order, with their inode numbers for the order of the status calls. The
// names stay valid while `buffer` does.
void CountedEntries(const char* buffer, std::size_t bytes, std::vector<ListedEntry>& entries);

// As CountedEntries, with names beginning with "." counted too when `allNames` (never "." and
// ".."), and, when `uncounted`, the names left out as entries not `counted`, in their places.
void ListedEntries(const char* buffer, std::size_t bytes, bool allNames, bool uncounted,
                   std::vector<ListedEntry>& entries);

}  // namespace korvala
