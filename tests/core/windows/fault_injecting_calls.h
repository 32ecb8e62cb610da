#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "core/platform/windows/file_calls.h"

namespace korvala::testing {

// The real calls, except that chosen calls fail with a chosen error: entering the directories of
// one name, listing them, or going on with a listing. Both Windows walks enter a directory
// either by changing into it or by opening it, and list it through a listing handle opened by
// its name or as the current directory; a fault on a directory's name strikes it whichever way a
// walk goes, so that the two walks meet the same fault. Going on with a listing is a call for
// every batch. Safe to share between threads.
class FaultInjectingCalls final : public Win32FileCalls {
public:
    enum class Operation { Enter, List, ListNext };

    // Calls of `operation` on a directory named `name` (on any directory when it is empty; for
    // ListNext it must be) fail with `error`, from the `first`th such call on.
    FaultInjectingCalls(Operation operation, std::wstring name, DWORD error, int first = 1)
        : operation_(operation), name_(std::move(name)), error_(error), first_(first) {}

    BOOL ChangeDirectory(const wchar_t* path) override {
        return Fails(Operation::Enter, path) ? FALSE : Win32FileCalls::ChangeDirectory(path);
    }
    HANDLE OpenDirectory(const wchar_t* path) override {
        return Fails(Operation::Enter, path) ? INVALID_HANDLE_VALUE
                                             : Win32FileCalls::OpenDirectory(path);
    }
    HANDLE OpenListing(const wchar_t* path) override {
        const std::wstring_view directory(path);
        return Fails(Operation::List, directory == L"." ? CurrentDirectory() : directory)
                   ? INVALID_HANDLE_VALUE
                   : Win32FileCalls::OpenListing(path);
    }
    BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) override {
        return Fails(Operation::ListNext, L"")
                   ? FALSE
                   : Win32FileCalls::ReadListing(directory, withFileIds, buffer, bytes);
    }

private:
    static std::wstring CurrentDirectory() {
        wchar_t buffer[4096];
        const DWORD length = GetCurrentDirectoryW(4096, buffer);
        return std::wstring(buffer, length < 4096 ? length : 0);
    }

    // Whether this call fails; sets the error when it does.
    bool Fails(Operation operation, std::wstring_view path) {
        if (operation != operation_ || !Named(path) ||
            calls_.fetch_add(1, std::memory_order_relaxed) + 1 < first_) {
            return false;
        }
        SetLastError(error_);
        return true;
    }

    // Whether the last name of `path` (one "\" at its end ignored) is name_.
    bool Named(std::wstring_view path) const {
        if (name_.empty()) {
            return true;
        }
        if (path.ends_with(L'\\')) {
            path.remove_suffix(1);
        }
        return path.substr(path.rfind(L'\\') + 1) == name_;
    }

    Operation operation_;
    std::wstring name_;
    DWORD error_;
    int first_;
    std::atomic<int> calls_{0};
};

// The real calls, except that a current directory must fit in MAX_PATH as on Windows, which
// refuses a longer one unless long paths are enabled machine-wide (Wine takes it).
class MaxPathCurrentDirectory final : public Win32FileCalls {
public:
    BOOL ChangeDirectory(const wchar_t* path) override {
        wchar_t full[4096];
        const DWORD length = GetFullPathNameW(path, 4096, full, nullptr);
        // With the separator the system keeps at its end.
        if (length == 0 || length + 1 >= MAX_PATH) {
            SetLastError(length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
            return FALSE;
        }
        return Win32FileCalls::ChangeDirectory(path);
    }
};

}  // namespace korvala::testing
