/*
 * Writes to a standard stream with plain system calls, keeping the errno of a failed write for
 * WouldBlock to judge, and supplies the width, line clearing and clock for redrawing a status
 * line.
 */
#include "output_stream.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace korvala::cli {

OutputStream::OutputStream(Stream stream)
    : fd_(stream == Stream::StandardOutput ? STDOUT_FILENO : STDERR_FILENO),
      terminal_(isatty(fd_) == 1) {}

std::size_t OutputStream::Columns() const {
    struct winsize size {};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

bool OutputStream::Write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so it is recorded as a full device.
            error_ = written < 0 ? errno : ENOSPC;
            return false;
        }
        // A write may be short: 4 of 10 bytes taken leaves 6 for the next turn.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputStream::WouldBlock() const {
    return error_ == EAGAIN || error_ == EWOULDBLOCK;
}

void AppendClearToEnd(std::string& text, std::size_t, std::size_t) {
    // The terminal itself erases from the cursor onward, so neither width is needed.
    text += "\x1b[K";
}

std::int64_t MonotonicNs() {
    // The coarse clock is read without a system call; its few milliseconds of grain are plenty.
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace korvala::cli
