#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/directory_tree.h"
#include "core/scan.h"
#include "directory_listing.h"
#include "file_calls.h"

namespace korvala {

// What both Windows walks (the one-thread WindowsDirectoryTree and the parallel walk) make of a
// listing, so that they count the same entries, the same way, and fail on the same calls.
// Failures are returned as the system's error numbers, for each walk to raise as its own. Both
// walks read each directory through a listing handle of its own (DirectoryListing), which gives
// what a breakdown writes and what the counting rule needs, in the same batches and the same
// order; a listing that fails strikes both.

// How the counting rule takes a listed name: counted; left out but reported to a tree that
// reports what it does not count (a name beginning with "."); or never an entry at all (the
// volume label, the directory itself and its parent).
enum class ListedName { Counted, NotCounted, NotAnEntry };
ListedName TakeListedName(const ListedRecord& record, const CountingRule& rule);

// What a breakdown reads of a record: its kind (a reparse point that is not a directory, such as
// a symbolic link to a file, is neither a file nor a directory) and its identity.
EntryKind EntryKindOf(DWORD attributes);
EntryIdentity EntryIdentityOf(const ListedRecord& record);

// What a directory's own entry holds, asked of its open listing handle: the facts a breakdown
// gives of its root, which no listing names. False, with nothing filled, when the handle is
// invalid (a directory that could not be listed) or the system does not say.
struct OwnFacts {
    std::int64_t size = 0;
    std::int64_t allocatedSize = 0;
    DWORD attributes = 0;
    std::uint64_t fileIndex = 0;
};
bool OwnFactsOf(HANDLE directory, OwnFacts& facts);

// Whether a listed directory is counted but not entered: a reparse point that is a name
// surrogate (junction, directory symbolic link, mount point), or one whose tag does not say
// what it is.
bool IsCountedButNotEntered(const EntryIdentity& identity);

// Why a directory that IsCountedButNotEntered is not entered, `longPath` ("\\?\" form) naming
// it: OtherFileSystem for a mount point of a volume, Loop for anything else (a junction or
// symbolic link may lead back into the tree). Only a mount point's reparse data is read, from the
// reparse point itself; when it cannot be, it is taken for a junction.
EntryMark RefusalOf(FileCalls& calls, const std::wstring& longPath, const EntryIdentity& identity);
// Whether reparse data of the mount-point tag (as FSCTL_GET_REPARSE_POINT gives it) leads to a
// volume ("\??\Volume{...}\") rather than to a directory, as a junction does.
bool MountsAVolume(const unsigned char* data, std::size_t bytes);

// Opens the directory of full path `longPath` ("\\?\" form) as a change of directory into it
// would, and closes it again: ERROR_SUCCESS when it may be entered, else the error that the
// change would have met. For a directory entered without becoming the current directory.
DWORD OpenToEnter(FileCalls& calls, const wchar_t* longPath);

}  // namespace korvala
