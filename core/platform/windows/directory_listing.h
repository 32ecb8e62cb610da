#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "file_calls.h"
#include "owned_handle.h"

namespace korvala {

// One record of a listing, as the system keeps it. The name points into the listing's buffer
// and is valid until its next Next.
struct ListedRecord {
    std::wstring_view name;
    DWORD attributes = 0;   // FILE_ATTRIBUTE_* bits
    DWORD reparseTag = 0;   // the reparse tag of a reparse point; 0 otherwise
    std::int64_t size = 0;  // the end of its data: its apparent size
    // What the file system holds for it: NTFS's clusters (usually 0 for a directory); under
    // Wine the Linux file's blocks x 512, and its file number the Linux inode.
    std::int64_t allocatedSize = 0;
    std::uint64_t fileId = 0;  // its number within the volume (NTFS's file reference); 0: none
};

// The listing of one directory through a handle of its own, read with
// GetFileInformationByHandleEx: the same records FindFirstFileExW is built on, with each entry's
// allocated size and file number beside what that gives, and never an open of an entry, so a
// cloud placeholder is listed without being read. A file system that keeps no file numbers in
// its listings is read for the records without them, as FindFirstFileExW reads it. The handle stays
// open until the listing is destroyed, as a find handle would.
//
// The buffer starts small and grows while batches fill it, so that the many small directories on
// a deep path hold little while a large one is read in few calls.
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(DirectoryListing&&) noexcept = default;
    DirectoryListing& operator=(DirectoryListing&&) noexcept = default;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing() = default;

    // Opens the directory `path` names (relative to the current directory, or in "\\?\" form) for
    // listing. ERROR_SUCCESS also when it may be entered but not listed: Readable() is then false
    // and the listing has no entries. Any other failure is returned.
    DWORD Open(FileCalls& calls, const wchar_t* path);
    // The next record into `record`: ERROR_SUCCESS, ERROR_NO_MORE_FILES at the end, or the
    // failure that cut the listing short, which must not pass for its end.
    DWORD Next(FileCalls& calls, ListedRecord& record);

    bool Readable() const { return readable_; }
    // The open directory, invalid when it could not be listed.
    HANDLE Handle() const { return directory_.Get(); }

private:
    // Reads the next batch of records: ERROR_SUCCESS or why there is none.
    DWORD ReadBatch(FileCalls& calls);

    OwnedHandle directory_;
    std::vector<std::uint64_t> buffer_;  // 8-byte units: the records' own alignment
    std::size_t next_ = 0;               // the byte offset of the next record of the batch
    bool batchLeft_ = false;             // whether a record of the batch is still to be given
    bool grow_ = false;                  // whether the next batch is read into a larger buffer
    bool withFileIds_ = true;            // records with file numbers, unless the system has none
    bool read_ = false;                  // whether a batch was read
    bool readable_ = true;
};

}  // namespace korvala
