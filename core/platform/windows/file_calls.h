#pragma once

#include <windows.h>

namespace korvala {

// The system calls the Windows walks make, one virtual function each, so that a test can make one
// fail as it cannot for real (a listing cut short, a directory that may not be entered while the
// tests run with every right) or make one behave as Windows does where Wine does not (a current
// directory past MAX_PATH). Each returns what the system call returns, and a failure leaves its
// error for GetLastError(). Safe to call from several threads.
class FileCalls {
public:
    virtual ~FileCalls() = default;

    // SetCurrentDirectoryW.
    virtual BOOL ChangeDirectory(const wchar_t* path) = 0;
    // CreateFileW of a directory as a change into it opens it (traverse access); the caller
    // closes the handle.
    virtual HANDLE OpenDirectory(const wchar_t* path) = 0;
    // CreateFileW of a directory for listing it (list access); the caller closes the handle.
    virtual HANDLE OpenListing(const wchar_t* path) = 0;
    // GetFileInformationByHandleEx with FileIdBothDirectoryInfo, or FileFullDirectoryInfo when
    // `withFileIds` is false: the next records of the listing of `directory` (a handle of
    // OpenListing) into `buffer`, 8-byte aligned, of `bytes` bytes.
    virtual BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) = 0;
    // GetVolumeInformationByHandleW for the serial number of the volume `directory` is on.
    virtual BOOL VolumeSerial(HANDLE directory, DWORD* serial) = 0;
    // The reparse data of the reparse point `path` names (FSCTL_GET_REPARSE_POINT on it, opened
    // as itself, not what it leads to) into `buffer`, of `bytes` bytes, the size in `returned`.
    virtual BOOL ReadReparsePoint(const wchar_t* path, void* buffer, DWORD bytes,
                                  DWORD* returned) = 0;
};

// The real calls; a test derives from them to change only the calls it is about.
class Win32FileCalls : public FileCalls {
public:
    BOOL ChangeDirectory(const wchar_t* path) override;
    HANDLE OpenDirectory(const wchar_t* path) override;
    HANDLE OpenListing(const wchar_t* path) override;
    BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) override;
    BOOL VolumeSerial(HANDLE directory, DWORD* serial) override;
    BOOL ReadReparsePoint(const wchar_t* path, void* buffer, DWORD bytes, DWORD* returned) override;
};

// The one instance the programs use.
FileCalls& SystemFileCalls();

}  // namespace korvala
