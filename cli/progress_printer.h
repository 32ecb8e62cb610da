#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "output_stream.h"

namespace korvala::cli {

// How progress lines come to the printer: one for every entry (the one-thread walk), or one of
// the running figures every progress interval (a walk on several threads).
enum class ProgressPace { EveryEntry, Periodic };

// Shows progress lines on a stream (standard error). On a terminal, one status line is
// rewritten in place at most every 50 ms and the last line is left standing when the printer is
// done. Anywhere else every line is written whole, one per line: at the pace EveryEntry through a
// buffer of 64 KiB, so that a line per entry costs no system call per entry; at the pace Periodic
// each line when it is shown, so that a log sees the scan go on, at most 20 writes a second on
// average (lines that come faster wait for the next write). Once a write
// fails (a reader gone, a full disk) the printer shows nothing more: progress is a courtesy, and
// a scan goes on without it. The process must ignore SIGPIPE for a reader gone to be survived.
class ProgressPrinter {
public:
    explicit ProgressPrinter(OutputStream& stream, ProgressPace pace = ProgressPace::EveryEntry);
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
    ProgressPace pace_;
    bool finished_ = false;
    bool failed_ = false;   // a write failed: nothing more is shown
    std::string pending_;   // not a terminal: lines not yet written
    std::string lastLine_;  // a terminal: the latest line, drawn or not
    std::int64_t lastDrawNs_ = 0;
    std::int64_t nextWriteNs_ = 0;  // not a terminal, at the pace Periodic: the next write's slot
};

// `line` cut to fit `columns` terminal columns, keeping its end (where the figures are) behind an
// ellipsis. Counts the columns the UTF-8 text takes on a terminal (DisplayColumns), not its bytes
// or characters, and never cuts a character in half.
std::string FitToWidth(std::string_view line, std::size_t columns);

}  // namespace korvala::cli
