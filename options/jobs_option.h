#pragma once

#include <optional>
#include <stdexcept>

namespace korvala {

// A command line the program does not understand; the message says what was wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most threads a job count may ask for.
inline constexpr unsigned kMostJobs = 1024;

// The job count of every program that scans, read the same way by each: "--jobs N", "-j N",
// "--jobs=N" or "-jN", N from 0 (one per online processor) to kMostJobs. Returns nothing when
// argv[i] is not that option. When it is, returns N and leaves `i` on the last argument read (the
// number, for the two-argument forms); throws UsageError for a missing or bad number.
//
//   for (int i = 1; i < argc; ++i) {
//       if (const auto jobs = ReadJobsOption(argc, argv, i)) { options.jobs = *jobs; continue; }
//       ...
//   }
std::optional<unsigned> ReadJobsOption(int argc, const char* const* argv, int& i);

}  // namespace korvala
