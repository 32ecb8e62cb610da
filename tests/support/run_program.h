#pragma once

#include <string>
#include <vector>

namespace korvala::testing {

struct ProgramRun {
    int exitCode = -1;  // -1 when the program did not exit normally
    std::string standardOutput;
    std::string standardError;
};

struct ProgramOptions {
    std::string workingDirectory;          // empty: the test's own
    std::vector<std::string> environment;  // NAME=value pairs added to the test's environment
    bool standardErrorIsTerminal = false;  // a pseudo-terminal instead of a pipe
    std::string standardOutputFile;        // a file to write standard output to instead of a pipe
};

// Runs `program` with `arguments` and no standard input, and collects what it wrote.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

}  // namespace korvala::testing
