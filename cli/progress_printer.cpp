#include "progress_printer.h"

#include <algorithm>
#include <vector>

#include "display_columns.h"

namespace korvala::cli {

namespace {

constexpr std::int64_t kRedrawIntervalNs = 50'000'000;
constexpr std::size_t kPendingLimit = std::size_t{64} << 10;

}  // namespace

std::string FitToWidth(std::string_view line, std::size_t columns) {
    if (columns < 2 || DisplayColumns(line) <= columns) {
        return std::string(line);
    }
    std::vector<std::size_t> starts;
    std::vector<std::size_t> widths;
    for (std::size_t offset = 0; offset < line.size();) {
        const ShownCharacter character = FirstCharacter(line.substr(offset));
        starts.push_back(offset);
        widths.push_back(character.columns);
        offset += character.bytes;
    }
    // The longest end that fits in columns - 1 beside the ellipsis, which a wide character may
    // leave a column short of; it begins with a character that shows, not with a mark that
    // belonged to one left out.
    std::size_t first = starts.size();
    for (std::size_t kept = 0; first > 0 && kept + widths[first - 1] <= columns - 1; --first) {
        kept += widths[first - 1];
    }
    while (first < starts.size() && widths[first] == 0) {
        ++first;
    }
    return "\u2026" + std::string(line.substr(first < starts.size() ? starts[first] : line.size()));
}

ProgressPrinter::ProgressPrinter(OutputStream& stream, ProgressPace pace)
    : stream_(stream), terminal_(stream.IsTerminal()), pace_(pace) {}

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
        } else if (pace_ == ProgressPace::Periodic) {
            // A slot every 50 ms, a late one kept for a while: a line that comes a little early
            // by the clock is not held back a whole interval, and a flood of lines (a one-thread
            // walk after a failed parallel one) still makes 20 writes a second.
            const std::int64_t now = MonotonicNs();
            if (now >= nextWriteNs_) {
                nextWriteNs_ = std::max(nextWriteNs_, now - kRedrawIntervalNs) + kRedrawIntervalNs;
                Flush();
            }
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
    AppendClearToEnd(pending_, DisplayColumns(line), stream_.Columns());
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
