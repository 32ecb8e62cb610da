#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace korvala::win32 {

// A logical drive as the drive selector shows it.
struct Drive {
    std::wstring Root;   // "C:\"
    std::wstring Label;  // the volume label; empty when it has none or is not ready
    UINT Type = DRIVE_UNKNOWN;
};

// The logical drives, in the order of their letters, ready or not: a drive that is not ready is
// listed and gives its error when it is chosen. Removable drives are not asked for a label, which
// would wait for their medium.
std::vector<Drive> LogicalDrives();

// The directory a drive's letter alone stands for ("D:" as a path): the process's current
// directory when it lies on that drive, else that drive's root.
std::wstring DriveCurrentDirectory(const std::wstring& root);

}  // namespace korvala::win32
