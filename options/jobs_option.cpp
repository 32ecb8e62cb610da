/*
 * Reads a job count given as "--jobs N", "-j N", "--jobs=N" or "-jN"; another argument gives
 * nullopt and leaves i alone.
 */
#include "jobs_option.h"

#include <charconv>
#include <string>
#include <string_view>

namespace korvala {

namespace {

unsigned ParseJobs(std::string_view text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // from_chars stops at the first character it cannot use, so the end is compared too: "4x"
    // yields 4 but is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        jobs > kMostJobs) {
        throw UsageError("the number of jobs must be from 0 to " + std::to_string(kMostJobs) +
                         ", not '" + std::string(text) + "'");
    }
    return jobs;
}

}  // namespace

std::optional<unsigned> ReadJobsOption(int argc, const char* const* argv, int& i) {
    const std::string_view argument = argv[i];
    if (argument == "--jobs" || argument == "-j") {
        if (i + 1 == argc) {
            throw UsageError("option '" + std::string(argument) + "' needs a number");
        }
        // Leaves i on the number, so a caller that then steps by one passes both arguments.
        return ParseJobs(argv[++i]);
    }
    if (argument.starts_with("--jobs=")) {
        return ParseJobs(argument.substr(7));
    }
    if (argument.starts_with("-j")) {
        return ParseJobs(argument.substr(2));
    }
    return std::nullopt;
}

}  // namespace korvala
