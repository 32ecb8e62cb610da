/*
 * Turns the arguments into a CommandLine in one pass from left to right, starting from the
 * defaults of its fields. Each argument is compared with the program's own flags, then offered to
 * the jobs reader and the breakdown reader, and is refused if none takes it. Whatever is not an
 * option is the directory, of which there may be one.
 */
#include "command_line.h"

#include <string_view>

namespace korvala::cli {

// The limits in this text are written out by hand: the 1000000 of --top and --depth has to be
// changed together with kMostBreakdownLines.
const char* const kUsage =
    "Usage: korvala-scan [--progress] [--jobs N] [--keep-going] [DIRECTORY]\n"
    "         and beyond the four lines [--export FILE] [--top N] [--depth N]\n"
    "         and to count otherwise [--all] [--one-file-system] [--disk-usage]\n"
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
    "  -o, --export FILE  write the scan to FILE in the JSON export format that disk\n"
    "                  usage browsers load ('-': standard output, the result lines\n"
    "                  then on standard error); FILE is replaced once the scan is\n"
    "                  whole, and left out of the scan when it lies in the tree\n"
    "  --top N         after the results, the N largest files and the N largest\n"
    "                  directories (N from 1 to 1000000)\n"
    "  --depth N       after the results, every directory down to depth N (the root\n"
    "                  is 0) with the bytes, files and folders below it (N from 1 to\n"
    "                  1000000)\n"
    "  --all           count and enter names beginning with \".\" as well\n"
    "  -x, --one-file-system  count a directory on another file system as a folder\n"
    "                  without entering it\n"
    "  --disk-usage    count allocated bytes, and a file of several hard links once\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    // Kept apart from commandLine.directory, which already holds "." by default, so that a second
    // directory is noticed even when the first one given was ".".
    bool directoryGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is too short to be an option and is taken as a directory, as is an empty
        // argument. Once "--" has been seen, everything is, so "-- --all" scans a directory named
        // "--all".
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--progress") {
                commandLine.progress = true;
            } else if (argument == "--keep-going") {
                commandLine.keepGoing = true;
            } else if (argument == "--help" || argument == "-h") {
                // Only sets a flag and reads on, so an unknown option after --help still throws.
                commandLine.help = true;
            } else if (argument == "--version") {
                commandLine.version = true;
            } else if (const auto jobs = ReadJobsOption(argc, argv, i)) {
                // `i` is handed over as well, since a value may stand in an argument of its own,
                // as in "--jobs 4".
                commandLine.jobs = *jobs;
            } else if (ReadBreakdownOption(argc, argv, i, commandLine.breakdown)) {
                continue;  // read into commandLine.breakdown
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
