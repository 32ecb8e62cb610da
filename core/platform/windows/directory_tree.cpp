#include "directory_tree.h"

#include "core/errors.h"
#include "listing.h"
#include "long_path.h"
#include "utf8.h"

namespace korvala {

namespace {

// Throws the I/O error of the call that has just failed, at `path` when one failed.
[[noreturn]] void ThrowLastError(const std::wstring& path = {}) {
    const int error = static_cast<int>(GetLastError());
    throw EInOutError(error, Utf8FromWide(path));
}

void ThrowIfFailed(DWORD error, const std::wstring& path) {
    if (error != ERROR_SUCCESS) {
        throw EInOutError(static_cast<int>(error), Utf8FromWide(path));
    }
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

std::unique_ptr<DirectoryTree> EnteredRootTree(const std::string& root) {
    auto tree = std::make_unique<WindowsDirectoryTree>();
    tree->TakeEnteredRoot(root);
    return tree;
}

void WindowsDirectoryTree::ChangeTo(const wchar_t* path, const std::wstring& fullPath) {
    if (!calls_.ChangeDirectory(path)) {
        ThrowLastError(fullPath);
    }
}

void WindowsDirectoryTree::EnterRoot(const std::string& root) {
    const std::wstring text = WideFromUtf8(root);
    std::wstring full = FullPathOf(text);
    if (full.empty() || FitsAsCurrentDirectory(full)) {
        rootInNameOnly_.clear();
        ChangeTo(text.c_str(), text);  // and a path the system makes nothing of fails here
        return;
    }
    // No current directory can be this long: entered as a level below that does not fit.
    ThrowIfFailed(OpenToEnter(calls_, LongForm(full).c_str()), text);
    rootInNameOnly_ = std::move(full);
}

void WindowsDirectoryTree::TakeEnteredRoot(const std::string& root) {
    std::wstring full = FullPathOf(WideFromUtf8(root));
    rootInNameOnly_ =
        full.empty() || FitsAsCurrentDirectory(full) ? std::wstring() : std::move(full);
}

void WindowsDirectoryTree::ListCurrent() {
    if (!rootInNameOnly_.empty()) {
        path_ = std::move(rootInNameOnly_);
        rootInNameOnly_.clear();
        PushLevel(false, 0);
        return;
    }
    path_ = CurrentDirectoryPath();
    PushLevel(true, 0);
}

void WindowsDirectoryTree::PushLevel(bool isCurrent, std::size_t parentPathLength) {
    std::wstring longPath;
    if (!isCurrent) {
        longPath = LongForm(path_);
    }
    Level& level = levels_.emplace_back();
    level.isCurrent = isCurrent;
    level.parentPathLength = parentPathLength;
    if (const DWORD error = level.listing.Open(calls_, isCurrent ? L"." : longPath.c_str());
        error != ERROR_SUCCESS) {
        levels_.pop_back();
        throw EInOutError(static_cast<int>(error), Utf8FromWide(path_));
    }
    // The volume is asked for at the root, and below it only when one file system is counted:
    // Windows enters no other volume without it (mount points are never entered), and under
    // Wine the call costs half a millisecond. A directory that cannot be listed, or a volume
    // that does not say, is taken for its parent's volume: the serial tells a file system apart,
    // never fails a walk.
    DWORD serial = 0;
    if ((levels_.size() == 1 || rule_.oneFileSystem) &&
        level.listing.Handle() != INVALID_HANDLE_VALUE &&
        calls_.VolumeSerial(level.listing.Handle(), &serial)) {
        level.volume = serial;
    } else if (levels_.size() > 1) {
        level.volume = levels_[levels_.size() - 2].volume;
    }
}

bool WindowsDirectoryTree::Next(DirectoryEntry& entry) {
    Level& level = levels_.back();
    ListedRecord record;
    for (;;) {
        if (const DWORD error = level.listing.Next(calls_, record); error == ERROR_NO_MORE_FILES) {
            return false;
        } else {
            ThrowIfFailed(error, path_);  // a listing cut short must not pass for a complete one
        }
        const ListedName taken = TakeListedName(record, rule_);
        if (taken == ListedName::NotAnEntry ||
            (taken == ListedName::NotCounted && !reportUncounted_)) {
            continue;
        }
        name_.clear();
        AppendUtf8(record.name, name_);
        entry = DirectoryEntry{};
        entry.name = name_;
        entry.isDirectory = (record.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.kind = EntryKindOf(record.attributes);
        if (taken == ListedName::NotCounted) {
            entry.counted = false;  // no sizes and no identity: nothing of it is counted
            return true;
        }
        entry.size = record.size;
        entry.allocatedSize = record.allocatedSize;
        entry.identity = EntryIdentityOf(record);
        entry.inode = record.fileId;
        entry.fileSystem = level.volume;
        // The name Enter needs, kept only for a directory: a file is never entered.
        if (entry.isDirectory) {
            directoryName_.assign(record.name);
        }
        return true;
    }
}

bool WindowsDirectoryTree::Enter(const DirectoryEntry& entry) {
    refusal_ = EntryMark::None;
    if (IsCountedButNotEntered(entry.identity)) {
        std::wstring longPath = LongForm(path_);
        AppendName(longPath, directoryName_);
        refusal_ = RefusalOf(calls_, longPath, entry.identity);
        return false;
    }
    EnterListed();
    if (rule_.oneFileSystem && levels_.back().volume != levels_.front().volume) {
        Leave();  // it was listed only to read its volume: none of it is reported
        refusal_ = EntryMark::OtherFileSystem;
        return false;
    }
    return true;
}

void WindowsDirectoryTree::EnterListed() {
    // The entry's name as the system gave it.
    const Level& parent = levels_.back();
    const wchar_t* name = directoryName_.c_str();
    const std::size_t parentPathLength = path_.size();
    AppendName(path_, name);
    // A directory that cannot be entered leaves the tree as it was: a walk that goes on past it
    // calls Next next.
    const auto failed = [&](DWORD error) {
        const std::wstring path = path_;
        path_.resize(parentPathLength);
        throw EInOutError(static_cast<int>(error), Utf8FromWide(path));
    };
    if (parent.isCurrent && FitsAsCurrentDirectory(path_) && NamesItself(name, path_)) {
        if (!calls_.ChangeDirectory(name)) {
            failed(GetLastError());
        }
        try {
            PushLevel(true, parentPathLength);
        } catch (...) {
            path_.resize(parentPathLength);
            ChangeTo(L"..", path_);
            throw;
        }
        return;
    }
    // Entered in name only: opened as a change of directory would open it, so that one which may
    // not be entered fails the same way.
    if (const DWORD error = OpenToEnter(calls_, LongForm(path_).c_str()); error != ERROR_SUCCESS) {
        failed(error);
    }
    try {
        PushLevel(false, parentPathLength);
    } catch (...) {
        path_.resize(parentPathLength);
        throw;
    }
}

void WindowsDirectoryTree::DescribeRoot(DirectoryEntry& root) const {
    root = DirectoryEntry{};
    root.isDirectory = true;
    root.kind = EntryKind::Directory;
    const Level& first = levels_.front();
    root.fileSystem = first.volume;
    // Asked of the listing's handle: the root is described without being opened again.
    OwnFacts own;
    if (!OwnFactsOf(first.listing.Handle(), own)) {
        return;  // a root that cannot be listed is described by its kind only
    }
    root.size = own.size;
    root.allocatedSize = own.allocatedSize;
    root.identity = EntryIdentity{own.attributes, 0};
    root.inode = own.fileIndex;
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
