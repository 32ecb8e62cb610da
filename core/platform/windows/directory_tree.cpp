#include "directory_tree.h"

#include "core/counted_names.h"
#include "core/errors.h"
#include "utf8.h"

namespace korvala {

namespace {

// The volume-label attribute: the one attribute whose entries the listing leaves out.
constexpr DWORD kVolumeLabel = 8;

// Throws the I/O error of the call that has just failed, at `path` when one failed.
[[noreturn]] void ThrowLastError(const std::wstring& path = {}) {
    const int error = static_cast<int>(GetLastError());
    throw EInOutError(error, Utf8FromWide(path));
}

// The "\\?\" form of a full path, which the system takes past MAX_PATH.
std::wstring LongForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        return path;
    }
    if (path.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + path.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + path;
}

std::wstring CurrentDirectoryPath() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) {
            ThrowLastError();
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
}

// Whether a directory of this full path may be made the current directory: it must fit in
// MAX_PATH with the separator the system adds at its end.
bool FitsAsCurrentDirectory(const std::wstring& path) {
    return path.size() + 1 < MAX_PATH;
}

// Whether `name`, taken relative to the current directory, names the directory of full path
// `path`. Outside its "\\?\" form a path loses the dots and blanks at the end of a name, and a
// device's name (CON, NUL, COM1, and on some systems AUX.TXT) stands for the device: a directory
// so named is reached by its "\\?\" form only, lest the walk enter its namesake or fail.
bool NamesItself(const wchar_t* name, const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(name, MAX_PATH, full, nullptr);
    return length == path.size() && path.compare(0, path.size(), full, length) == 0;
}

}  // namespace

std::unique_ptr<DirectoryTree> SystemDirectoryTree() {
    return std::make_unique<WindowsDirectoryTree>();
}

bool WindowsDirectoryTree::IsCountedButNotEntered(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    // A tag of 0 says nothing (Wine reports a Unix symbolic link so): it may lead back into the
    // tree, so it is not followed. A tag that is not a name surrogate (a cloud placeholder, a
    // deduplicated directory) is the directory itself.
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

void WindowsDirectoryTree::ChangeTo(const wchar_t* path, const std::wstring& fullPath) {
    if (!SetCurrentDirectoryW(path)) {
        ThrowLastError(fullPath);
    }
}

void WindowsDirectoryTree::EnterRoot(const std::string& root) {
    const std::wstring path = WideFromUtf8(root);
    ChangeTo(path.c_str(), path);
}

void WindowsDirectoryTree::ListCurrent() {
    path_ = CurrentDirectoryPath();
    PushLevel(true, 0);
}

void WindowsDirectoryTree::PushLevel(bool isCurrent, std::size_t parentPathLength) {
    const std::wstring pattern = isCurrent ? L"*.*" : LongForm(path_) + L"\\*.*";
    Level& level = levels_.emplace_back();
    level.isCurrent = isCurrent;
    level.parentPathLength = parentPathLength;
    // The basic information leaves out the short 8.3 name, and the large fetch asks for more
    // entries per call: neither changes what is listed.
    level.find.Reset(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &level.data,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    level.pending = level.find.Valid();
    if (!level.find.Valid()) {
        const DWORD error = GetLastError();
        // No entries at all (a drive's root has no "." to find), or no right to list them: a
        // directory that counts as empty. Anything else (a device that fails) must not pass for
        // an empty directory.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES &&
            error != ERROR_ACCESS_DENIED) {
            levels_.pop_back();
            throw EInOutError(static_cast<int>(error), Utf8FromWide(path_));
        }
    }
}

bool WindowsDirectoryTree::Next(DirectoryEntry& entry) {
    Level& level = levels_.back();
    if (!level.find.Valid()) {
        return false;
    }
    for (;;) {
        if (level.pending) {
            level.pending = false;
        } else if (!FindNextFileW(level.find.Get(), &level.data)) {
            if (GetLastError() == ERROR_NO_MORE_FILES) {
                return false;
            }
            ThrowLastError(path_);  // a listing cut short must not pass for a complete one
        }
        const WIN32_FIND_DATAW& data = level.data;
        if ((data.dwFileAttributes & kVolumeLabel) != 0) {
            continue;
        }
        name_.clear();
        AppendUtf8(data.cFileName, name_);
        if (!IsCountedName(name_)) {
            continue;
        }
        entry.name = name_;
        entry.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        entry.identity.attributes = data.dwFileAttributes;
        entry.identity.reparseTag =
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
        return true;
    }
}

bool WindowsDirectoryTree::Enter(const DirectoryEntry& entry) {
    if (IsCountedButNotEntered(entry.identity.attributes, entry.identity.reparseTag)) {
        return false;
    }
    // The entry's name as the system gave it, still in the level's find data.
    const Level& parent = levels_.back();
    const wchar_t* name = parent.data.cFileName;
    const std::size_t parentPathLength = path_.size();
    if (path_.empty() || path_.back() != L'\\') {
        path_ += L'\\';  // a drive's root ends in one already
    }
    path_ += name;
    // A directory that cannot be entered leaves the tree as it was: a walk that goes on past it
    // calls Next next.
    const auto failed = [&] {
        const int error = static_cast<int>(GetLastError());
        const std::wstring path = path_;
        path_.resize(parentPathLength);
        throw EInOutError(error, Utf8FromWide(path));
    };
    if (parent.isCurrent && FitsAsCurrentDirectory(path_) && NamesItself(name, path_)) {
        if (!SetCurrentDirectoryW(name)) {
            failed();
        }
        try {
            PushLevel(true, parentPathLength);
        } catch (...) {
            path_.resize(parentPathLength);
            ChangeTo(L"..", path_);
            throw;
        }
        return true;
    }
    // Entered in name only: opened as a change of directory would open it, so that one which may
    // not be entered fails the same way.
    const HANDLE directory =
        CreateFileW(LongForm(path_).c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) {
        failed();
    }
    CloseHandle(directory);
    try {
        PushLevel(false, parentPathLength);
    } catch (...) {
        path_.resize(parentPathLength);
        throw;
    }
    return true;
}

void WindowsDirectoryTree::Leave() {
    const bool wasCurrent = levels_.back().isCurrent;
    path_.resize(levels_.back().parentPathLength);
    levels_.pop_back();
    if (!levels_.empty() && wasCurrent) {
        ChangeTo(L"..", path_);
    }
}

}  // namespace korvala
