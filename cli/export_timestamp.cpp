/*
 * Takes the export's time from the environment, or from the system clock when the variable is
 * unset or empty.
 */
#include "cli/export_timestamp.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "options/jobs_option.h"

namespace korvala::cli {

std::int64_t ExportTimestamp() {
    const char* given = std::getenv("SOURCE_DATE_EPOCH");
    if (given == nullptr || *given == '\0') {
        return static_cast<std::int64_t>(std::time(nullptr));
    }
    const std::string_view text = given;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Parsing stops at the first character that does not fit, so "12x" yields 12 without an error
    // and only the end check rejects it.
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0) {
        throw UsageError("SOURCE_DATE_EPOCH must be a number of seconds, not '" +
                         std::string(text) + "'");
    }
    return seconds;
}

}  // namespace korvala::cli
