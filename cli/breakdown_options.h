#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/scan.h"

namespace korvala::cli {

// The most lines --top and --depth may ask for: --top keeps N files and N directories, --depth
// a line for every directory down to depth N, so N bounds what they keep.
inline constexpr std::size_t kMostBreakdownLines = 1'000'000;

// What korvala-scan is asked for beyond the four lines, and how it counts.
struct BreakdownOptions {
    // --export FILE / -o FILE: the scan as the JSON export; "-" for standard output.
    std::optional<std::string> exportFile;
    std::size_t top = 0;               // --top N: 0 when not asked for
    std::optional<std::size_t> depth;  // --depth N
    CountingRule counting;             // --all, --one-file-system / -x, --disk-usage

    // Whether anything beyond the four lines is to be reported.
    bool ReportsEntries() const { return exportFile.has_value() || top > 0 || depth.has_value(); }
};

// Reads one of the options above at argv[i]: "--export FILE", "--export=FILE", "-o FILE",
// "-oFILE", "--top N", "--top=N", "--depth N", "--depth=N", "--all", "--one-file-system", "-x",
// "--disk-usage". Returns false when argv[i] is none of them; when it is one, leaves `i` on the
// last argument read. Throws UsageError for a missing value or an N outside 1 to
// kMostBreakdownLines.
bool ReadBreakdownOption(int argc, const char* const* argv, int& i, BreakdownOptions& options);

}  // namespace korvala::cli
