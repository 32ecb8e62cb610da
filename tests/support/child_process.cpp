/*
 * Runs a test body in a forked child and carries the text it returns back to the parent over a
 * pipe. The other functions are steps for a body to take inside that child, since what they change
 * cannot be undone in the process that calls them. They report by text rather than by exception,
 * so a body can hand a failure straight back as its result.
 */
#include "child_process.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>

namespace korvala::testing {

std::string RunInChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    // The child works on its own copy of memory, so whatever `body` changes in captured variables
    // is lost; only the returned text comes back.
    const pid_t child = fork();
    if (child < 0) {
        return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        close(pipeFds[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("uncaught exception: ") + error.what();
        }
        const char* data = result.data();
        std::size_t left = result.size();
        // One write may take only part of a long text, so the loop moves on by what was taken.
        while (left > 0) {
            const ssize_t written = write(pipeFds[1], data, left);
            if (written <= 0) {
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        _exit(0);  // no atexit handlers, no gtest teardown in the child
    }
    // While the parent holds this writing end, the read loop below would never see the end of the
    // pipe.
    close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    // Reading comes before waitpid: a child whose text overfills the pipe blocks until someone
    // reads, and would never exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return result + "child killed by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

std::string DropRootPrivileges() {
    if (geteuid() != 0) {
        return "";
    }
    constexpr uid_t kNobody = 65534;
    // The user goes last, because without root the process may no longer change its groups.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        return std::string("dropping root: ") + std::strerror(errno);
    }
    return "";
}

std::string EnterPrivateMountNamespace() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return Skip(std::string("no user namespace: ") + std::strerror(errno));
        }
        // The kernel refuses an ordinary user's gid_map until setgroups is denied. With uid 1000
        // the uid_map line is "0 1000 1": root inside stands for user 1000 outside, for one id.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return Skip(std::string("no mount namespace: ") + std::strerror(errno));
    }
    // A new namespace can still share mount events with the one it was copied from; private,
    // recursively from the root, keeps the test's mounts inside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Skip(std::string("cannot make mounts private: ") + std::strerror(errno));
    }
    return "";
}

}  // namespace korvala::testing
