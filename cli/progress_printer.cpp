#include "progress_printer.h"

namespace korvala::cli {

namespace {

constexpr std::int64_t kRedrawIntervalNs = 50'000'000;
constexpr std::size_t kPendingLimit = std::size_t{64} << 10;

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t Characters(std::string_view text) {
    std::size_t characters = 0;
    for (const char byte : text) {
        characters += IsContinuationByte(byte) ? 0 : 1;
    }
    return characters;
}

}  // namespace

std::string FitToWidth(std::string_view line, std::size_t columns) {
    if (Characters(line) <= columns || columns < 2) {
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

ProgressPrinter::ProgressPrinter(OutputStream& stream)
    : stream_(stream), terminal_(stream.IsTerminal()) {}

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
        Redraw(FitToWidth(lastLine_, stream_.Columns() - 1));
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
    AppendClearToEnd(pending_, Characters(line), stream_.Columns());
    Flush();
}

void ProgressPrinter::Flush() {
    // Progress is a courtesy: a closed or full standard error must not stop a scan, and once it
    // has failed there is no point in writing to it again for every entry. A stream set not to
    // block and full for now only loses these lines.
    if (!failed_ && !stream_.Write(pending_) && !stream_.WouldBlock()) {
        failed_ = true;
    }
    pending_.clear();
}

}  // namespace korvala::cli
