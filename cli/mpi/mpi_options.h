#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvala::mpi {

// What the command line holds for korvala-scan-mpi alone, which korvala-scan's parser does not
// know: --verbose and --results FILE, taken out of `kept`; and whether --jobs gave a count.
struct MpiOptions {
    bool verbose = false;
    std::optional<std::string> results;
    bool jobsGiven = false;
    std::vector<const char*> kept;
};

// Reads them from `argv`, keeping the rest for korvala-scan's parser; after "--" every argument
// is a directory's name. Throws UsageError for --results without a file.
MpiOptions ReadMpiOptions(int argc, char** argv);

}  // namespace korvala::mpi
