#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvala::cli {

// One of the program's standard streams, written as UTF-8. On Windows a console is written
// through WriteConsoleW, so that any character shows whatever the console's code page; anywhere
// else, and when redirected, the bytes go out as they are.
class OutputStream {
public:
    enum class Stream { StandardOutput, StandardError };
    explicit OutputStream(Stream stream);

    // A terminal (Linux) or a console (Windows): somewhere a line can be rewritten in place.
    bool IsTerminal() const { return terminal_; }
    // The terminal's width in columns; 80 when it does not say.
    std::size_t Columns() const;
    // Writes all of `text`. False when the stream is closed or full; Error() then names why.
    bool Write(std::string_view text);
    // The system's error number of the failed write.
    int Error() const { return error_; }
    // Whether the write failed only because the stream is set not to block and is full for now.
    bool WouldBlock() const;

private:
#ifdef _WIN32
    void* handle_;
#else
    int fd_;
#endif
    bool terminal_;
    int error_ = 0;
};

// Appends what clears the rest of a terminal's line after text of `shown` columns
// (DisplayColumns) that was written from the line's start, `columns` being the terminal's width.
void AppendClearToEnd(std::string& text, std::size_t shown, std::size_t columns);

// Nanoseconds of a clock that only goes forward, for pacing redraws.
std::int64_t MonotonicNs();

}  // namespace korvala::cli
