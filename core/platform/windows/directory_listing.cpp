#include "directory_listing.h"

#include <cstddef>

namespace korvala {

namespace {

// A first batch that holds a few dozen entries, and a largest as FindFirstFileExW's large fetch.
constexpr std::size_t kFirstBatchBytes = std::size_t{4} << 10;
constexpr std::size_t kLargestBatchBytes = std::size_t{64} << 10;

// The errors of a file system that does not know the kind of records asked for.
bool IsUnknownClass(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_LEVEL ||
           error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The fields of both kinds of records, read alike: the second lacks the file number.
template <typename Record>
void ReadRecord(const Record& info, ListedRecord& record) {
    record.name = std::wstring_view(info.FileName, info.FileNameLength / sizeof(wchar_t));
    record.attributes = info.FileAttributes;
    // For a reparse point the system gives its tag where the extended attributes' size would be.
    record.reparseTag = (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.EaSize : 0;
    record.size = info.EndOfFile.QuadPart;
    record.allocatedSize = info.AllocationSize.QuadPart;
}

}  // namespace

DWORD DirectoryListing::Open(FileCalls& calls, const wchar_t* path) {
    directory_.Reset(calls.OpenListing(path));
    if (directory_.Valid()) {
        return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        readable_ = false;  // may be entered but not listed: it counts as empty
        return ERROR_SUCCESS;
    }
    return error;
}

DWORD DirectoryListing::ReadBatch(FileCalls& calls) {
    if (buffer_.empty()) {
        buffer_.resize(kFirstBatchBytes / sizeof(std::uint64_t));
    } else if (grow_) {
        // Only now: the last record's name pointed into the buffer until this call.
        buffer_.resize(buffer_.size() * 2);
        grow_ = false;
    }
    const bool first = !read_;
    read_ = true;
    const auto read = [&] {
        return calls.ReadListing(directory_.Get(), withFileIds_, buffer_.data(),
                                 static_cast<DWORD>(buffer_.size() * sizeof(std::uint64_t)));
    };
    BOOL done = read();
    DWORD error = done ? ERROR_SUCCESS : GetLastError();
    if (first && !done && IsUnknownClass(error)) {
        // A file system that keeps no file numbers in its listing (some network redirectors):
        // the records FindFirstFileExW reads, without them. A failed first read has read nothing.
        withFileIds_ = false;
        done = read();
        error = done ? ERROR_SUCCESS : GetLastError();
    }
    if (done) {
        next_ = 0;
        batchLeft_ = true;
        return ERROR_SUCCESS;
    }
    if (first && (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED)) {
        // No entries at all (a drive's root has no "." to list), or none that may be listed: as
        // FindFirstFileExW has it, an empty directory.
        readable_ = error != ERROR_ACCESS_DENIED;
        return ERROR_NO_MORE_FILES;
    }
    // A failure that names no error is a failure all the same, never the end.
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

DWORD DirectoryListing::Next(FileCalls& calls, ListedRecord& record) {
    if (!directory_.Valid()) {
        return ERROR_NO_MORE_FILES;
    }
    if (!batchLeft_) {
        if (const DWORD error = ReadBatch(calls); error != ERROR_SUCCESS) {
            return error;
        }
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data()) + next_;
    DWORD nextOffset = 0;
    std::size_t recordBytes = 0;
    if (withFileIds_) {
        const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
        ReadRecord(info, record);
        record.fileId = static_cast<std::uint64_t>(info.FileId.QuadPart);
        nextOffset = info.NextEntryOffset;
        recordBytes = offsetof(FILE_ID_BOTH_DIR_INFO, FileName) + info.FileNameLength;
    } else {
        const auto& info = *reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes);
        ReadRecord(info, record);
        record.fileId = 0;
        nextOffset = info.NextEntryOffset;
        recordBytes = offsetof(FILE_FULL_DIR_INFO, FileName) + info.FileNameLength;
    }
    if (nextOffset != 0) {
        next_ += nextOffset;
        return ERROR_SUCCESS;
    }
    // The batch's last record: a batch that filled more than half the buffer asks for a larger
    // one next time.
    batchLeft_ = false;
    const std::size_t filled = next_ + recordBytes;
    const std::size_t capacity = buffer_.size() * sizeof(std::uint64_t);
    grow_ = filled > capacity / 2 && capacity < kLargestBatchBytes;
    return ERROR_SUCCESS;
}

}  // namespace korvala
