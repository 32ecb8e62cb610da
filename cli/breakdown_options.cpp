/*
 * Recognises one breakdown or counting option at a time for a caller that steps through argv and
 * passes its index. ReadBreakdownOption compares the plain flags first, then tries ValueOf for the
 * options that carry a value, and ParseCount turns the two counts into numbers. An argument that
 * matches nothing leaves both the index and the options untouched.
 */
#include "breakdown_options.h"

#include <charconv>
#include <string_view>

#include "options/jobs_option.h"

namespace korvala::cli {

namespace {

std::size_t ParseCount(std::string_view option, std::string_view text, std::size_t least) {
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars stops at the first character that is no digit, so `end` must reach the end of the
    // text: "12k" gives 12 but is refused. A number too large for size_t sets `error`.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count < least ||
        count > kMostBreakdownLines) {
        throw UsageError(std::string(option) + " must be a number from " + std::to_string(least) +
                         " to " + std::to_string(kMostBreakdownLines) + ", not '" +
                         std::string(text) + "'");
    }
    return count;
}

// The value of option `name` (or its short form `letter`, when it has one) at argv[i], in any of
// its forms; nothing when argv[i] is another option.
std::optional<std::string_view> ValueOf(std::string_view name, std::string_view letter, int argc,
                                        const char* const* argv, int& i) {
    const std::string_view argument = argv[i];
    if (argument == name || (!letter.empty() && argument == letter)) {
        if (i + 1 == argc) {
            throw UsageError("option '" + std::string(argument) + "' needs a value");
        }
        // Moves the caller's index onto the value, taken as it stands even when it begins with
        // "-", so that "-o -" works.
        return std::string_view(argv[++i]);
    }
    // The "=" must follow the name directly, so "--topmost=3" is not read as "--top".
    if (argument.size() > name.size() && argument.starts_with(name) &&
        argument[name.size()] == '=') {
        return argument.substr(name.size() + 1);
    }
    // "-oout.json" gives "out.json"; a bare "-o" was handled above.
    if (!letter.empty() && argument.size() > letter.size() && argument.starts_with(letter)) {
        return argument.substr(letter.size());
    }
    return std::nullopt;
}

}  // namespace

bool ReadBreakdownOption(int argc, const char* const* argv, int& i, BreakdownOptions& options) {
    const std::string_view argument = argv[i];
    if (argument == "--all") {
        options.counting.allNames = true;
    } else if (argument == "--one-file-system" || argument == "-x") {
        options.counting.oneFileSystem = true;
    } else if (argument == "--disk-usage") {
        options.counting.diskUsage = true;
    } else if (const auto file = ValueOf("--export", "-o", argc, argv, i)) {
        // Reached by "--export=", for which ValueOf returns an empty value rather than none.
        if (file->empty()) {
            throw UsageError("the export file must be named ('-' for standard output)");
        }
        options.exportFile = std::string(*file);
    } else if (const auto top = ValueOf("--top", "", argc, argv, i)) {
        options.top = ParseCount("--top", *top, 1);
    } else if (const auto depth = ValueOf("--depth", "", argc, argv, i)) {
        options.depth = ParseCount("--depth", *depth, 1);
    } else {
        return false;
    }
    return true;
}

}  // namespace korvala::cli
