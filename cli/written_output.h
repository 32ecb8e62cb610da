#pragma once

#include <string>

#include "cli/output_stream.h"
#include "core/separators.h"

namespace korvala::cli {

// Writes all of `text`; a full disk or a reader gone is an error with the system's number, so
// that it is reported as a failed scan's is.
void WriteAll(OutputStream& stream, const std::string& text);

// Writes the four result lines of the scan's totals (ScanTotals) of `root`, each ended by a
// line end. Throws as WriteAll does.
void WriteResults(OutputStream& output, const std::string& root, const Separators& separators);

}  // namespace korvala::cli
