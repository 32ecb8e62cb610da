/*
 * Carries out the walks' file calls with the Win32 API, one system call per method except for the
 * reparse point, which is opened, read and closed in one go. Results come back unchanged, so a
 * caller tests for FALSE or INVALID_HANDLE_VALUE and then asks GetLastError().
 */
#include "file_calls.h"

#include <winioctl.h>

namespace korvala {

BOOL Win32FileCalls::ChangeDirectory(const wchar_t* path) {
    return SetCurrentDirectoryW(path);
}

HANDLE Win32FileCalls::OpenDirectory(const wchar_t* path) {
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Sharing deletion as well
    // lets others rename or remove the directory while the handle is open.
    return CreateFileW(path, FILE_TRAVERSE | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE Win32FileCalls::OpenListing(const wchar_t* path) {
    return CreateFileW(path, FILE_LIST_DIRECTORY | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

BOOL Win32FileCalls::ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) {
    return GetFileInformationByHandleEx(
        directory, withFileIds ? FileIdBothDirectoryInfo : FileFullDirectoryInfo, buffer, bytes);
}

BOOL Win32FileCalls::VolumeSerial(HANDLE directory, DWORD* serial) {
    return GetVolumeInformationByHandleW(directory, nullptr, 0, serial, nullptr, nullptr, nullptr,
                                         0);
}

BOOL Win32FileCalls::ReadReparsePoint(const wchar_t* path, void* buffer, DWORD bytes,
                                      DWORD* returned) {
    const HANDLE point = CreateFileW(
        path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (point == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    const BOOL read = DeviceIoControl(point, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, bytes,
                                      returned, nullptr);
    // CloseHandle may change the last error, so the one DeviceIoControl left is kept across it for
    // the caller.
    const DWORD error = GetLastError();
    CloseHandle(point);
    SetLastError(error);
    return read;
}

FileCalls& SystemFileCalls() {
    // Built on the first call; the language makes that initialization happen once even when
    // threads race to it.
    static Win32FileCalls calls;
    return calls;
}

}  // namespace korvala
