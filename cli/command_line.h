#pragma once

#include <string>

#include "cli/breakdown_options.h"
#include "options/jobs_option.h"

namespace korvala::cli {

struct CommandLine {
    bool progress = false;
    bool help = false;
    bool version = false;
    // A directory that cannot be entered is named and left out; the scan goes on.
    bool keepGoing = false;
    // Threads for the walk: 1 is the one-thread walk, 0 one per online processor.
    unsigned jobs = 1;
    std::string directory = ".";
    // The export, the largest entries, the depth lines and the counting rule.
    BreakdownOptions breakdown;
};

using korvala::UsageError;

// Reads `korvala-scan [--progress] [--jobs N] [--keep-going] [DIRECTORY]`, plus --help and
// --version. The jobs
// are given as "--jobs N", "--jobs=N", "-j N" or "-jN", N from 0 to 1024. "--" ends the options,
// so a directory whose name begins with "-" can be given after it.
CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char* const kUsage;

}  // namespace korvala::cli
