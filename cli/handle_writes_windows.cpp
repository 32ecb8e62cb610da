/*
 * Repeats the system's write calls until all the input is out, since one call may take only part
 * of it.
 */
#include "cli/handle_writes_windows.h"

#include <algorithm>
#include <cstddef>

namespace korvala::cli {

bool WriteWholeToConsole(HANDLE console, std::wstring_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        // Success with nothing written also ends the loop, which would otherwise repeat forever.
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) ||
            written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

bool WriteWholeToFile(HANDLE file, std::string_view bytes) {
    constexpr std::size_t kMostAWrite = std::size_t{1} << 30;
    while (!bytes.empty()) {
        DWORD written = 0;
        // The limit is applied before the cast, which would turn 4 GiB into 0.
        const auto size = static_cast<DWORD>(std::min(bytes.size(), kMostAWrite));
        if (!WriteFile(file, bytes.data(), size, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace korvala::cli
