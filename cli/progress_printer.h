#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output_stream.h"

namespace korvala::cli {

// Shows progress lines on a stream (standard error). On a terminal, one status line is
// rewritten in place at most every 50 ms and the last line is left standing when the printer is
// done; anywhere else every line is written whole, one per line, through a buffer. Once a write
// fails (a reader gone, a full disk) the printer shows nothing more: progress is a courtesy, and
// a scan goes on without it. The process must ignore SIGPIPE for a reader gone to be survived.
class ProgressPrinter {
public:
    explicit ProgressPrinter(OutputStream& stream);
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;
    // Finishes, so an error passing through still leaves the last line in place.
    ~ProgressPrinter();

    void Show(std::string_view line);
    // Writes what is still pending; on a terminal, the last line in full and a line break.
    void Finish();

private:
    void Redraw(std::string_view line);
    void Flush();

    OutputStream& stream_;
    bool terminal_;
    bool finished_ = false;
    bool failed_ = false;   // a write failed: nothing more is shown
    std::string pending_;   // not a terminal: lines not yet written
    std::string lastLine_;  // a terminal: the latest line, drawn or not
    std::int64_t lastDrawNs_ = 0;
};

// `line` cut to fit `columns` terminal columns, keeping its end (where the figures are) behind an
// ellipsis. Counts the columns the UTF-8 text takes on a terminal (DisplayColumns), not its bytes
// or characters, and never cuts a character in half.
std::string FitToWidth(std::string_view line, std::size_t columns);

}  // namespace korvala::cli
