#include "listing.h"

#include <string_view>
#include <vector>

#include "core/counted_names.h"

namespace korvala {

namespace {

// The volume-label attribute, the one special attribute outside the listing's attribute mask.
constexpr DWORD kVolumeLabel = 8;

}  // namespace

ListedName TakeListedName(const ListedRecord& record, const CountingRule& rule) {
    const std::wstring_view name = record.name;
    if ((record.attributes & kVolumeLabel) != 0 || name.empty() || name == L"." || name == L"..") {
        return ListedName::NotAnEntry;
    }
    return rule.allNames || IsCountedName(name) ? ListedName::Counted : ListedName::NotCounted;
}

EntryKind EntryKindOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::Directory;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Other : EntryKind::File;
}

EntryIdentity EntryIdentityOf(const ListedRecord& record) {
    return EntryIdentity{record.attributes, record.reparseTag};
}

bool IsCountedButNotEntered(const EntryIdentity& identity) {
    if ((identity.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    // A tag of 0 says nothing (Wine reports a Unix symbolic link so): it may lead back into the
    // tree, so it is not followed. A tag that is not a name surrogate (a cloud placeholder, a
    // deduplicated directory) is the directory itself.
    return identity.reparseTag == 0 || IsReparseTagNameSurrogate(identity.reparseTag);
}

EntryMark RefusalOf(FileCalls& calls, const std::wstring& longPath, const EntryIdentity& identity) {
    if (identity.reparseTag != IO_REPARSE_TAG_MOUNT_POINT) {
        return EntryMark::Loop;
    }
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!calls.ReadReparsePoint(longPath.c_str(), data.data(), static_cast<DWORD>(data.size()),
                                &returned)) {
        return EntryMark::Loop;
    }
    return MountsAVolume(data.data(), returned) ? EntryMark::OtherFileSystem : EntryMark::Loop;
}

bool MountsAVolume(const unsigned char* data, std::size_t bytes) {
    // The mount point's reparse data: its tag, the length of what follows and a reserved word,
    // then the offsets and lengths in bytes of the substitute and the print name, then the names.
    constexpr std::size_t kHeader = 8;
    constexpr std::size_t kNames = kHeader + 8;
    if (bytes < kNames) {
        return false;
    }
    const auto word = [data](std::size_t at) {
        return static_cast<std::size_t>(data[at] | (data[at + 1] << 8));
    };
    const std::size_t offset = word(kHeader);
    const std::size_t length = word(kHeader + 2);
    if (kNames + offset + length > bytes || length % 2 != 0) {
        return false;
    }
    std::wstring substitute(length / 2, L'\0');
    for (std::size_t i = 0; i < substitute.size(); ++i) {
        substitute[i] = static_cast<wchar_t>(word(kNames + offset + 2 * i));
    }
    return substitute.starts_with(L"\\??\\Volume{");
}

bool OwnFactsOf(HANDLE directory, OwnFacts& facts) {
    FILE_STANDARD_INFO standard{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (directory == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(directory, FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandle(directory, &information)) {
        return false;
    }
    facts.size = standard.EndOfFile.QuadPart;
    facts.allocatedSize = standard.AllocationSize.QuadPart;
    facts.attributes = information.dwFileAttributes;
    facts.fileIndex =
        static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

DWORD OpenToEnter(FileCalls& calls, const wchar_t* longPath) {
    const HANDLE directory = calls.OpenDirectory(longPath);
    if (directory == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    CloseHandle(directory);
    return ERROR_SUCCESS;
}

}  // namespace korvala
