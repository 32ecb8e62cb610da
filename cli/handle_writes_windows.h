#pragma once

#include <windows.h>

#include <string_view>

namespace korvala::cli {

// Writes all of `text` to a console, as UTF-16, which a console shows whatever its code page;
// false when a write fails or writes nothing, with the system's error in GetLastError().
bool WriteWholeToConsole(HANDLE console, std::wstring_view text);

// Writes all of `bytes` to a file, pipe or device, in pieces of at most 1 GiB (a DWORD's count);
// false as above.
bool WriteWholeToFile(HANDLE file, std::string_view bytes);

}  // namespace korvala::cli
