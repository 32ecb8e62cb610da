#include "output_stream.h"

#include <windows.h>

#include "cli/handle_writes_windows.h"
#include "core/platform/windows/utf8.h"

namespace korvala::cli {

namespace {

// GetConsoleMode succeeds only on a console handle, so its result tells a console from a file or
// pipe.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

OutputStream::OutputStream(Stream stream)
    : handle_(
          GetStdHandle(stream == Stream::StandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE)),
      terminal_(IsConsole(handle_)) {}

std::size_t OutputStream::Columns() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (terminal_ && GetConsoleScreenBufferInfo(handle_, &info)) {
        // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) {
            return static_cast<std::size_t>(columns);
        }
    }
    return 80;
}

bool OutputStream::Write(std::string_view text) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        error_ = ERROR_INVALID_HANDLE;
        return text.empty();
    }
    if (terminal_) {
        // A console shows UTF-16 whatever its code page.
        if (!WriteWholeToConsole(handle_, WideFromUtf8(text))) {
            error_ = static_cast<int>(GetLastError());
            return false;
        }
        return true;
    }
    if (!WriteWholeToFile(handle_, text)) {
        error_ = static_cast<int>(GetLastError());
        return false;
    }
    return true;
}

bool OutputStream::WouldBlock() const {
    return false;  // the standard handles block
}

void AppendClearToEnd(std::string& text, std::size_t shown, std::size_t columns) {
    // Blanks over what a longer line left, short of the last column so the cursor never wraps;
    // then back to the line's start, where the next redraw begins.
    if (shown + 1 < columns) {
        // With 80 columns and 30 shown, 49 blanks fill the line up to column 79.
        text.append(columns - 1 - shown, ' ');
    }
    text += '\r';
}

std::int64_t MonotonicNs() {
    LARGE_INTEGER ticks{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&ticks);
    QueryPerformanceFrequency(&frequency);
    // Multiplied as 64-bit integers, the ticks would overflow past about 9.2 billion, some 15
    // minutes at 10 MHz, so the scaling is done in floating point.
    return static_cast<std::int64_t>(static_cast<long double>(ticks.QuadPart) * 1e9L /
                                     static_cast<long double>(frequency.QuadPart));
}

}  // namespace korvala::cli
