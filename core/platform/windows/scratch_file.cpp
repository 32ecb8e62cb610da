#include "core/platform/scratch_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

namespace korvala {

namespace {

// errno for what the system said of a file that could not be made.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
            return ENOENT;
        default:
            return EIO;
    }
}

}  // namespace

std::FILE* OpenScratchFile() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    std::wstring name(MAX_PATH + 1, L'\0');
    // A unique name made (and the file created) by the system, then opened again to be deleted
    // on close: no other process can take the name in between.
    if (length == 0 || length > MAX_PATH ||
        GetTempFileNameW(folder.c_str(), L"kor", 0, name.data()) == 0) {
        errno = ErrnoOf(GetLastError());
        return nullptr;
    }
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        DeleteFileW(name.c_str());
        return nullptr;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* const file = _fdopen(descriptor, "w+b");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
}

int SeekScratchFile(std::FILE* file, std::int64_t offset) {
    return _fseeki64(file, offset, SEEK_SET);
}

}  // namespace korvala
