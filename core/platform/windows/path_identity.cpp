/*
 * Tells whether a path is a directory, and which one, by its volume serial and file index.
 * Attributes are looked at first, so a link that is not to be followed is answered without opening
 * it; a file, a missing path or a failed call gives the default result.
 */
#include "core/platform/path_identity.h"

#include <windows.h>

#include "long_path.h"
#include "utf8.h"

namespace korvala {

PathIdentity IdentifyPath(const std::string& path, bool followLink) {
    const std::wstring wide = LongForm(WideFromUtf8(path));
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {};
    }
    if (!followLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return {.kind = PathIdentity::Kind::Link};
    }
    // Opened for its attributes only, never for reading, and not through a reparse point.
    HANDLE handle = CreateFileW(
        wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool read = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    if (!read) {
        return {};
    }
    // Widened to 64 bits before the shift, which a 32-bit value could not take: high 2 and low 5
    // give 8589934597.
    return {.kind = PathIdentity::Kind::Directory,
            .fileSystem = information.dwVolumeSerialNumber,
            .inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace korvala
