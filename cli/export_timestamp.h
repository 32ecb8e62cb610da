#pragma once

#include <cstdint>

namespace korvala::cli {

// The time the export's metadata gives: SOURCE_DATE_EPOCH when it is set (seconds since 1970,
// for a file the same from one run to the next), else now. Throws UsageError for a
// SOURCE_DATE_EPOCH that is not a number of seconds.
std::int64_t ExportTimestamp();

}  // namespace korvala::cli
