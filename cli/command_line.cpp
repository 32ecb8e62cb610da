#include "command_line.h"

#include <charconv>
#include <string_view>

namespace korvala::cli {

const char* const kUsage =
    "Usage: korvala-scan [--progress] [--jobs N] [DIRECTORY]\n"
    "Counts the folders, files and bytes below DIRECTORY (default: the current directory)\n"
    "and prints the four result lines.\n"
    "\n"
    "  --progress      report every entry on standard error while scanning; with more\n"
    "                  than one job, report the running count and size at most every\n"
    "                  50 ms instead, as entries are counted in no fixed order\n"
    "  -j, --jobs N    walk the tree on N threads (1 to 1024; 0: one per online\n"
    "                  processor); the figures are the same as with one (the default)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

namespace {

constexpr unsigned kMostJobs = 1024;

unsigned ParseJobs(std::string_view text) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        jobs > kMostJobs) {
        throw UsageError("the number of jobs must be from 0 to 1024, not '" + std::string(text) +
                         "'");
    }
    return jobs;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    bool directoryGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--progress") {
                commandLine.progress = true;
            } else if (argument == "--help" || argument == "-h") {
                commandLine.help = true;
            } else if (argument == "--version") {
                commandLine.version = true;
            } else if (argument == "--jobs" || argument == "-j") {
                if (++i == argc) {
                    throw UsageError("option '" + std::string(argument) + "' needs a number");
                }
                commandLine.jobs = ParseJobs(argv[i]);
            } else if (argument.rfind("--jobs=", 0) == 0) {
                commandLine.jobs = ParseJobs(argument.substr(7));
            } else if (argument.rfind("-j", 0) == 0) {
                commandLine.jobs = ParseJobs(argument.substr(2));
            } else {
                throw UsageError("unknown option '" + std::string(argument) + "'");
            }
        } else if (directoryGiven) {
            throw UsageError("only one directory can be scanned at a time");
        } else {
            commandLine.directory = argument;
            directoryGiven = true;
        }
    }
    return commandLine;
}

}  // namespace korvala::cli
