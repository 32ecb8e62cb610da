#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "cli/export_output.h"
#include "cli/handle_writes_windows.h"
#include "core/errors.h"
#include "core/platform/windows/utf8.h"

namespace korvala::cli {

namespace {

// The temporary file that Ctrl+C, Ctrl+Break or a closed console must remove, for the handler,
// which the system runs on a thread of its own while the scan goes on: a fixed buffer, written
// before `pending` says it may be read.
wchar_t pendingTemporary[32768];
std::atomic<bool> pending{false};

BOOL WINAPI RemoveTemporaryOnControl(DWORD /*event*/) {
    if (pending.load()) {
        // Shared for deletion, so it goes even while the scan still holds it open.
        DeleteFileW(pendingTemporary);
    }
    return FALSE;  // the system's own handler then ends the program
}

// Marks `temporary` for removal on Ctrl+C before it is made, so that no moment passes with the
// file there and the handler unaware of it.
void RemoveOnControl(const std::wstring& temporary) {
    static const bool handled = SetConsoleCtrlHandler(RemoveTemporaryOnControl, TRUE) != FALSE;
    static_cast<void>(handled);
    pending.store(false);
    if (temporary.size() >= std::size(pendingTemporary)) {
        return;  // no path is that long; the destructor still removes it
    }
    temporary.copy(pendingTemporary, temporary.size());
    pendingTemporary[temporary.size()] = L'\0';
    pending.store(true);
}

void ForgetOnControl() {
    pending.store(false);
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

// The file's identity as the walk lists it: its volume's serial number and its file number.
bool IdentityOf(HANDLE file, LeftOutFile& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    identity.inode =
        static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    return true;
}

// What stands at `path`: nothing, a regular file (with its identity), or something else (a
// directory, a device such as NUL), which is written directly as it is.
enum class Standing { Nothing, RegularFile, Other };
Standing WhatStandsAt(const std::wstring& path, LeftOutFile& identity) {
    const HANDLE existing = CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        return Standing::Nothing;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool regular = GetFileType(existing) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(existing, &information) &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular) {
        IdentityOf(existing, identity);
    }
    CloseHandle(existing);
    return regular ? Standing::RegularFile : Standing::Other;
}

// The temporary file's name beside `file`, as on Linux: its own name with its leading full stops
// left off, so that a scan of the tree counts it and so finds it by its identity, then an ending
// of this process's number and `attempt`.
std::wstring TemporaryBeside(const std::wstring& file, unsigned attempt) {
    const std::size_t separator = file.find_last_of(L"\\/");
    const std::wstring directory =
        separator == std::wstring::npos ? L"" : file.substr(0, separator + 1);
    std::wstring name = separator == std::wstring::npos ? file : file.substr(separator + 1);
    name.erase(0, name.find_first_not_of(L'.'));
    return directory + (name.empty() ? L"export" : name) + L".partial-" +
           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The length of `bytes` less an incomplete UTF-8 sequence at its end.
std::size_t WholeCharacters(std::string_view bytes) {
    std::size_t start = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: look further back for the lead
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        start = length > back ? bytes.size() - back : bytes.size();
        break;
    }
    return start;
}

}  // namespace

ExportOutput::ExportOutput(const std::string& file) : file_(file), standardOutput_(file == "-") {
    if (standardOutput_) {
        handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
        console_ = IsConsole(handle_);
        return;
    }
    const std::wstring full = FullPath(WideFromUtf8(file));
    path_ = Utf8FromWide(full);
    LeftOutFile standing;
    if (WhatStandsAt(full, standing) == Standing::Other) {
        const HANDLE direct =
            CreateFileW(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (direct == INVALID_HANDLE_VALUE) {
            throw EInOutError(static_cast<int>(GetLastError()), file);
        }
        handle_ = direct;
        return;
    }
    for (unsigned attempt = 0;; ++attempt) {
        const std::wstring temporary = TemporaryBeside(full, attempt);
        RemoveOnControl(temporary);
        // Shared for deletion, so that a Ctrl+C may remove it while it is open.
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            temporary_ = Utf8FromWide(temporary);
            return;
        }
        const DWORD error = GetLastError();
        ForgetOnControl();  // none made, or another's
        if (error != ERROR_FILE_EXISTS || attempt >= 100) {
            throw EInOutError(static_cast<int>(error), file);
        }
    }
}

ExportOutput::~ExportOutput() {
    if (!standardOutput_ && handle_ != nullptr) {
        CloseHandle(handle_);
    }
    if (!temporary_.empty() && !committed_) {
        DeleteFileW(WideFromUtf8(temporary_).c_str());
        ForgetOnControl();
    }
}

void ExportOutput::Write(std::string_view bytes) {
    const auto failed = [this] {
        throw EInOutError(static_cast<int>(GetLastError()),
                          standardOutput_ ? std::string() : file_);
    };
    if (console_) {
        // A console shows UTF-16 whatever its code page; a character split between two writes is
        // held until the second.
        consoleTail_.append(bytes);
        const std::size_t whole = WholeCharacters(consoleTail_);
        const std::wstring wide = WideFromUtf8(std::string_view(consoleTail_).substr(0, whole));
        consoleTail_.erase(0, whole);
        if (!WriteWholeToConsole(handle_, wide)) {
            failed();
        }
        return;
    }
    if (!WriteWholeToFile(handle_, bytes)) {
        failed();
    }
}

void ExportOutput::Flush() {}

void ExportOutput::Commit() {
    if (standardOutput_) {
        return;
    }
    // A file system that reports a failed write only at close must not see it renamed.
    const HANDLE handle = handle_;
    handle_ = nullptr;
    if (!CloseHandle(handle)) {
        throw EInOutError(static_cast<int>(GetLastError()), file_);
    }
    if (!temporary_.empty()) {
        if (!MoveFileExW(WideFromUtf8(temporary_).c_str(), WideFromUtf8(path_).c_str(),
                         MOVEFILE_REPLACE_EXISTING)) {
            throw EInOutError(static_cast<int>(GetLastError()), file_);
        }
        committed_ = true;
        ForgetOnControl();
    }
}

std::vector<LeftOutFile> ExportOutput::Written() const {
    std::vector<LeftOutFile> written;
    LeftOutFile identity;
    if (!temporary_.empty() && IdentityOf(handle_, identity)) {
        written.push_back(identity);
    }
    if (!standardOutput_ && WhatStandsAt(WideFromUtf8(path_), identity) == Standing::RegularFile) {
        written.push_back(identity);
    }
    return written;
}

}  // namespace korvala::cli
