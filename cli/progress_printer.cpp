#include "progress_printer.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace korvala::cli {

namespace {

constexpr std::int64_t kRedrawIntervalNs = 50'000'000;
constexpr std::size_t kPendingLimit = std::size_t{64} << 10;
constexpr std::string_view kClearToEnd = "\x1b[K";

std::int64_t MonotonicNs() {
    // The coarse clock is read without a system call; its few milliseconds of grain are plenty.
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t TerminalColumns(int fd) {
    struct winsize size {};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace

std::string FitToWidth(std::string_view line, std::size_t columns) {
    std::size_t characters = 0;
    for (const char byte : line) {
        characters += IsContinuationByte(byte) ? 0 : 1;
    }
    if (characters <= columns || columns < 2) {
        return std::string(line);
    }
    // Keep the last columns - 1 characters, walking back from the end.
    std::size_t start = line.size();
    for (std::size_t kept = 0; kept < columns - 1;) {
        --start;
        if (!IsContinuationByte(line[start])) {
            ++kept;
        }
    }
    return "\u2026" + std::string(line.substr(start));
}

ProgressPrinter::ProgressPrinter(int fd) : fd_(fd), terminal_(isatty(fd) == 1) {}

ProgressPrinter::~ProgressPrinter() {
    Finish();
}

void ProgressPrinter::Show(std::string_view line) {
    if (failed_) {
        return;
    }
    if (!terminal_) {
        pending_ += line;
        pending_ += '\n';
        if (pending_.size() >= kPendingLimit) {
            Flush();
        }
        return;
    }
    lastLine_.assign(line);
    const std::int64_t now = MonotonicNs();
    if (now - lastDrawNs_ >= kRedrawIntervalNs) {
        lastDrawNs_ = now;
        // One column is left free so the cursor never wraps onto a new row.
        Redraw(FitToWidth(lastLine_, TerminalColumns(fd_) - 1));
    }
}

void ProgressPrinter::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (terminal_ && !lastLine_.empty()) {
        Redraw(lastLine_);
        pending_ += '\n';
    }
    Flush();
}

void ProgressPrinter::Redraw(std::string_view line) {
    pending_ += '\r';
    pending_ += line;
    pending_ += kClearToEnd;
    Flush();
}

void ProgressPrinter::Flush() {
    Write(pending_);
    pending_.clear();
}

void ProgressPrinter::Write(std::string_view bytes) {
    while (!failed_ && !bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // a descriptor set not to block, and full for now: these lines are lost
        }
        if (written <= 0) {
            // Progress is a courtesy: a closed or full standard error must not stop a scan, and
            // once it has failed there is no point in writing to it again for every entry.
            failed_ = true;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace korvala::cli
