#include "command_line.h"

#include <string_view>

#include "core/parallel_scan.h"

namespace korvala::cli {

std::string Usage() {
    return "Usage: korvala-scan [--progress] [--jobs N] [--keep-going] [--verbose] [DIRECTORY]\n"
           "Counts the folders, files and bytes below DIRECTORY (default: the current directory)\n"
           "and prints the four result lines.\n"
           "\n"
           "  --progress      report the running count and size on standard error while\n"
           "                  scanning, at most every 50 ms; on one thread, every entry\n"
           "  -j, --jobs N    walk the tree on N threads, 1 to 1024, or 0 (the default) for\n"
           "                  one per online processor: " +
           ThreadsText(OnlineProcessors()) +
           " here; --jobs 1 is the\n"
           "                  one-thread walk; the figures are the same whatever N\n"
           "  --keep-going    count a directory that cannot be entered as a folder, leave\n"
           "                  it out and go on; each is named on standard error and the\n"
           "                  exit status is 1\n"
           "  --verbose       report the threads taken and the walk's time on standard error\n"
           "  --help          show this help and exit\n"
           "  --version       show the version and exit\n";
}

std::string ThreadsText(unsigned threads) {
    return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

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
            } else if (argument == "--keep-going") {
                commandLine.keepGoing = true;
            } else if (argument == "--verbose") {
                commandLine.verbose = true;
            } else if (argument == "--help" || argument == "-h") {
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
