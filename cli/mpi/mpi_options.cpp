/*
 * Sorts the command line in one pass: what concerns the MPI program alone becomes a field, and the
 * rest goes into `kept` in its original order.
 */
#include "mpi_options.h"

#include <string_view>

#include "options/jobs_option.h"

namespace korvala::mpi {

MpiOptions ReadMpiOptions(int argc, char** argv) {
    MpiOptions options;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || i == 0) {
            options.kept.push_back(argv[i]);
            continue;
        }
        if (argument == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (argument == "--results") {
            if (i + 1 == argc) {
                throw UsageError("option '--results' needs a file");
            }
            options.results = argv[++i];
            continue;
        }
        if (argument.starts_with("--results=")) {
            options.results = std::string(argument.substr(std::string_view("--results=").size()));
            continue;
        }
        // The "--" itself is kept too, and what follows it is kept unread, so a directory named
        // --verbose stays a name.
        optionsEnded = argument == "--";
        const int first = i;
        if (const auto jobs = ReadJobsOption(argc, argv, i)) {
            options.jobsGiven = *jobs != 0;
        }
        // ReadJobsOption may move `i` on to a separate value; the option and its value are then
        // both kept.
        for (int j = first; j <= i; ++j) {
            options.kept.push_back(argv[j]);
        }
    }
    // Tested after the loop, so both spellings are covered and only the last --results counts.
    if (options.results && options.results->empty()) {
        throw UsageError("option '--results' needs a file");
    }
    return options;
}

}  // namespace korvala::mpi
