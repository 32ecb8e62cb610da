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
    // A pipe whose reader is gone before the program starts, as after `| head -1` has read its
    // line: writing to it fails with EPIPE, and raises SIGPIPE unless the program ignores it.
    bool standardOutputUnread = false;
    bool standardErrorUnread = false;
};

// Runs `program` with `arguments` and no standard input, and collects what it wrote. The program
// starts with SIGPIPE at its default, as a shell starts it, whatever the test process does.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

}  // namespace korvala::testing
