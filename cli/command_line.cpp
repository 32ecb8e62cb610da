/*
 * Turns the argument vector into a CommandLine in one left-to-right pass, starting from the
 * struct's defaults. Nothing is printed or scanned here: misuse leaves as a UsageError, which the
 * callers turn into exit status 2. The parser keeps no state between calls.
 */
#include "command_line.h"

#include <string_view>

namespace korvala::cli {

// Written to standard output for --help, but to standard error after a usage error.
const char* const kUsage =
    "Usage: korvala-scan [--progress] [--jobs N] [--keep-going] [DIRECTORY]\n"
    "Counts the folders, files and bytes below DIRECTORY (default: the current directory)\n"
    "and prints the four result lines.\n"
    "\n"
    "  --progress      report every entry on standard error while scanning; with more\n"
    "                  than one job, report the running count and size at most every\n"
    "                  50 ms instead, as entries are counted in no fixed order\n"
    "  -j, --jobs N    walk the tree on N threads (1 to 1024; 0: one per online\n"
    "                  processor); the figures are the same as with one (the default)\n"
    "  --keep-going    count a directory that cannot be entered as a folder, leave\n"
    "                  it out and go on; each is named on standard error and the\n"
    "                  exit status is 1\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    // Needed because the default "." looks the same as a typed one: `. /tmp` must still be
    // refused.
    bool directoryGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" fails the size test and so names a directory, as does a second "--".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--progress") {
                commandLine.progress = true;
            } else if (argument == "--keep-going") {
                commandLine.keepGoing = true;
            } else if (argument == "--help" || argument == "-h") {
                // Parsing goes on, so `--help --bogus` still throws.
                commandLine.help = true;
            } else if (argument == "--version") {
                commandLine.version = true;
            } else if (const auto jobs = ReadJobsOption(argc, argv, i)) {
                commandLine.jobs = *jobs;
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
