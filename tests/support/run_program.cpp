/*
 * Starts a program in a forked child with its standard streams redirected, collects its output and
 * errors side by side until both end, and then reaps it for the exit code. Trouble while preparing
 * the streams or forking throws in the test. Trouble in the child before the program takes over
 * shows only as an exit code: 126 for its streams or directory, 127 when it could not be executed.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace korvala::testing {

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(what);
    }
}

// Reads the descriptors that are open (not -1) to their end; a pseudo-terminal ends with EIO once
// the child is gone.
void Drain(int outFd, int errFd, ProgramRun& run) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.standardOutput, &run.standardError};
    int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
    while (open > 0) {
        // poll passes over negative descriptors, so a stream that is absent or already closed can
        // keep its slot.
        if (poll(fds, 2, -1) < 0) {
            Check(errno == EINTR, "poll");
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up can arrive alone, and only the
            // read's result closes the descriptor and lowers the count.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
    // Stays -1 when output goes to a file, which Drain takes as nothing to read.
    int out[2] = {-1, -1};
    int err[2];
    if (options.standardOutputFile.empty()) {
        Check(pipe2(out, O_CLOEXEC) == 0, "pipe");
    }
    if (options.standardErrorIsTerminal) {
        Check(openpty(&err[0], &err[1], nullptr, nullptr, nullptr) == 0, "openpty");
    } else {
        Check(pipe2(err, O_CLOEXEC) == 0, "pipe");
    }
    // Only the writing ends remain: the pipes have no reader left.
    if (options.standardOutputUnread && out[0] >= 0) {
        close(out[0]);
        out[0] = -1;
    }
    if (options.standardErrorUnread) {
        close(err[0]);
        err[0] = -1;
    }

    const pid_t child = fork();
    Check(child >= 0, "fork");
    if (child == 0) {
        // An ignored signal stays ignored across execv, so the default has to be restored here.
        signal(SIGPIPE, SIG_DFL);
        const int input = open("/dev/null", O_RDONLY);
        // The file must already exist, as nothing here creates or truncates it. A relative name is
        // taken from the test's directory, because chdir comes later.
        const int output = options.standardOutputFile.empty()
                               ? out[1]
                               : open(options.standardOutputFile.c_str(), O_WRONLY);
        if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0 ||
            dup2(err[1], 2) < 0) {
            _exit(126);
        }
        // A relative `program` is looked up from this new directory, since execv runs after it.
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        for (const std::string& assignment : options.environment) {
            // putenv keeps the pointer instead of copying; the strings in `options` last until
            // execv.
            putenv(const_cast<char*>(assignment.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    // The child has its own copies of the writing ends. Kept open here, they would stop Drain from
    // ever seeing the end.
    if (out[1] >= 0) {
        close(out[1]);
    }
    close(err[1]);
    ProgramRun run;
    // Drained before waiting, or a program that fills a pipe would block and never exit.
    Drain(out[0], err[0], run);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace korvala::testing
