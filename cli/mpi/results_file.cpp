/*
 * Holds one file descriptor from the constructor until WriteAndClose or the destructor, whichever
 * closes it first.
 */
#include "results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/errors.h"

namespace korvala::mpi {

ResultsFile::ResultsFile(std::string path)
    : path_(std::move(path)),
      fd_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) {
        throw EInOutError(errno, path_);
    }
}

ResultsFile::~ResultsFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ResultsFile::WriteAndClose(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t now = ::write(fd_, text.data() + written, text.size() - written);
        if (now < 0 && errno == EINTR) {
            continue;
        }
        if (now <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk instead of
            // being retried forever.
            throw EInOutError(now < 0 ? errno : ENOSPC, path_);
        }
        written += static_cast<std::size_t>(now);
    }
    // Given up before closing, so the destructor does not close the number again after a failed
    // close.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        throw EInOutError(errno, path_);
    }
}

}  // namespace korvala::mpi
