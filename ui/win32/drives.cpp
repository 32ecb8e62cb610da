/*
 * Reads the system's drives into Drive records and resolves a bare drive letter to a directory,
 * falling back to a plain value where the system gives none.
 */
#include "drives.h"

namespace korvala::win32 {

std::vector<Drive> LogicalDrives() {
    std::vector<Drive> drives;
    const DWORD letters = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, so a mask of 0xC lists C: and D:.
        if ((letters & (1u << letter)) == 0) {
            continue;
        }
        Drive drive;
        drive.Root = {static_cast<wchar_t>(L'A' + letter), L':', L'\\'};
        drive.Type = GetDriveTypeW(drive.Root.c_str());
        if (drive.Type != DRIVE_REMOVABLE) {
            wchar_t label[MAX_PATH + 1] = {};
            if (GetVolumeInformationW(drive.Root.c_str(), label, MAX_PATH + 1, nullptr, nullptr,
                                      nullptr, nullptr, 0)) {
                drive.Label = label;
            }
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::wstring DriveCurrentDirectory(const std::wstring& root) {
    const std::wstring letter = root.substr(0, 2);
    wchar_t path[MAX_PATH];
    const DWORD length = GetFullPathNameW(letter.c_str(), MAX_PATH, path, nullptr);
    // For a buffer too small the call returns the size needed, not a path, so that case gives the
    // root as failure does.
    if (length == 0 || length >= MAX_PATH) {
        return root;
    }
    return std::wstring(path, length);
}

}  // namespace korvala::win32
