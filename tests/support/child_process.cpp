/*
 * Runs test code in a forked child and carries its answer back to the parent as plain text over a
 * pipe. Two helpers change the calling process for good, one its user and the other its mounts, so
 * they belong in the body given to the child; both return an empty text on success. The path
 * helper runs in the parent while it is still root: it probes a program from such a child with
 * root given up, and falls back to a copy that a static object owns until the process ends.
 */
#include "child_process.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace korvala::testing {

std::string RunInChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return std::string("pipe: ") + std::strerror(errno);
    }
    const pid_t child = fork();
    if (child < 0) {
        return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        // With its copy of the read end closed, a write fails once the parent is gone instead of
        // blocking on a full pipe.
        close(pipeFds[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            // Caught here, or the exception would unwind into the child's copy of the test runner.
            result = std::string("uncaught exception: ") + error.what();
        }
        const char* data = result.data();
        // A write may take only part of the text, so the loop advances by what was accepted.
        std::size_t left = result.size();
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
    // The read loop ends at end of file, which comes only when no process holds the write end
    // open, this one included.
    close(pipeFds[1]);
    std::string result;
    char buffer[4096];
    ssize_t got;
    // Drained before waitpid: a child with more text than the pipe holds blocks in write until
    // someone reads.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        // The text is sent only after the body returns, so a body that aborts gives just "child
        // killed by signal 6".
        return result + "child killed by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

std::string DropRootPrivileges() {
    if (geteuid() != 0) {
        return "";
    }
    constexpr uid_t kNobody = 65534;
    // The user goes last, as changing groups needs the root privileges that setuid gives up.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        return std::string("dropping root: ") + std::strerror(errno);
    }
    // getcwd allocates the name, hence the free; entering it again by name tests every directory
    // on the way as the new user.
    char* name = getcwd(nullptr, 0);
    const bool reachable = name != nullptr && chdir(name) == 0;
    std::free(name);
    if (!reachable && chdir("/") != 0) {
        return std::string("leaving an unreachable current directory: ") + std::strerror(errno);
    }
    return "";
}

namespace {

// The copies of the programs an ordinary user cannot reach, removed when the tests end. Children
// leave with _exit, so only the process that made them removes them.
class ReachableCopies {
public:
    ReachableCopies() = default;
    ReachableCopies(const ReachableCopies&) = delete;
    ReachableCopies& operator=(const ReachableCopies&) = delete;
    ~ReachableCopies() {
        if (!directory_.empty() && getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }

    std::string CopyOf(const std::string& program) {
        if (const auto copied = copies_.find(program); copied != copies_.end()) {
            return copied->second;
        }
        namespace fs = std::filesystem;
        if (directory_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "korvala-reachable-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
            }
            directory_ = pattern;
            owner_ = getpid();
            // mkdtemp makes the directory for its owner alone (0700); others need read and search
            // permission to get at the copies.
            fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
        }
        // The count so far keeps equal file names apart: /a/tool and /b/tool become "0-tool" and
        // "1-tool".
        const fs::path copy = fs::path(directory_) / (std::to_string(copies_.size()) + "-" +
                                                      fs::path(program).filename().string());
        fs::copy_file(program, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        return copies_.emplace(program, copy.string()).first->second;
    }

private:
    std::string directory_;
    pid_t owner_ = 0;
    std::map<std::string, std::string> copies_;
};

}  // namespace

std::string ReachableWithoutRoot(const std::string& program) {
    if (geteuid() != 0) {
        return program;
    }
    const std::string reached = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        // access checks the real user, which setuid changed along with the effective one.
        return std::string(access(program.c_str(), X_OK) == 0 ? "yes" : "no");
    });
    // Any other answer, a failure text included, leads to a copy.
    if (reached == "yes") {
        return program;
    }
    static ReachableCopies copies;
    return copies.CopyOf(program);
}

std::string EnterPrivateMountNamespace() {
    // Read before unshare, since inside a new user namespace the ids show as unmapped until the
    // maps are written.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return Skip(std::string("no user namespace: ") + std::strerror(errno));
        }
        // Each temporary stream is flushed and closed at the end of its statement, so setgroups is
        // denied before gid_map is written, as the kernel demands of an unprivileged process. For
        // user 1000 the map reads "0 1000 1": root inside is 1000 outside, for one id.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return Skip(std::string("no mount namespace: ") + std::strerror(errno));
    }
    // The new namespace starts with copies of the mounts that can still propagate changes to the
    // old one; this cuts the tie for the whole tree.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return Skip(std::string("cannot make mounts private: ") + std::strerror(errno));
    }
    return "";
}

}  // namespace korvala::testing
