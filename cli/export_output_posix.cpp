#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/export_output.h"
#include "core/errors.h"

namespace korvala::cli {

namespace {

// The temporary file a signal must remove, for the handler: a fixed buffer, as nothing may be
// allocated there. Empty when there is none.
char pendingTemporary[PATH_MAX + 1];

extern "C" void RemoveTemporaryAndDie(int signal) {
    if (pendingTemporary[0] != '\0') {
        ::unlink(pendingTemporary);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveOnSignals(const std::string& temporary) {
    if (temporary.size() > PATH_MAX) {
        return;  // mkstemp took it, so the system knows no such limit; the destructor still does
    }
    std::memcpy(pendingTemporary, temporary.c_str(), temporary.size() + 1);
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ForgetOnSignals() {
    pendingTemporary[0] = '\0';
}

// The temporary file's name beside `file`: its own name, its leading full stops left off so that
// a scan of the tree counts it and so finds it by its identity, then a unique ending.
std::string TemporaryBeside(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    name.erase(0, name.find_first_not_of('.'));
    return directory + (name.empty() ? "export" : name) + ".partial-XXXXXX";
}

}  // namespace

ExportOutput::ExportOutput(const std::string& file) : file_(file), standardOutput_(file == "-") {
    if (standardOutput_) {
        fd_ = STDOUT_FILENO;
        return;
    }
    path_ = std::filesystem::absolute(file).string();
    struct stat status {};
    if (::stat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) {
            throw EInOutError(errno, file);
        }
        return;
    }
    std::string temporary = TemporaryBeside(path_);
    fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw EInOutError(errno, file);
    }
    temporary_ = std::move(temporary);
    RemoveOnSignals(temporary_);
    // As a file the program created would be, not mkstemp's owner-only mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

ExportOutput::~ExportOutput() {
    if (!standardOutput_ && fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty() && !committed_) {
        ::unlink(temporary_.c_str());
        ForgetOnSignals();
    }
}

void ExportOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EInOutError(errno, standardOutput_ ? std::string() : file_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ExportOutput::Flush() {}

void ExportOutput::Commit() {
    if (standardOutput_) {
        return;
    }
    // A file system that reports a failed write only at close must not see it renamed.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw EInOutError(errno, file_);
    }
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            throw EInOutError(errno, file_);
        }
        committed_ = true;
        ForgetOnSignals();
    }
}

std::vector<LeftOutFile> ExportOutput::Written() const {
    std::vector<LeftOutFile> written;
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
        written.push_back({status.st_dev, status.st_ino});
    }
    if (!standardOutput_ && ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        written.push_back({status.st_dev, status.st_ino});
    }
    return written;
}

}  // namespace korvala::cli
