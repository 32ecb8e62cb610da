#include "temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvala::testing {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Check(bool ok, const std::string& what) {
    if (!ok) {
        Fail(what);
    }
}

std::string WorkingDirectory() {
    char buffer[4096];
    Check(getcwd(buffer, sizeof buffer) != nullptr, "getcwd");
    return buffer;
}

void WriteFile(int fd, std::int64_t size) {
    constexpr std::int64_t kWrittenUpTo = 1 << 20;
    if (size <= kWrittenUpTo) {
        const std::string bytes(static_cast<std::size_t>(size), 'x');
        Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    } else {
        Check(ftruncate(fd, size) == 0, "ftruncate");
    }
}

}  // namespace

TempTree::TempTree(const std::string& base) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = !base.empty()                    ? base
                               : tmp != nullptr && *tmp != '\0' ? std::string(tmp)
                                                                : std::string("/tmp");
    std::string pattern = parent + "/korvala-test-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    // Readable by everyone, so a test may scan it after dropping its privileges.
    Check(chmod(pattern.c_str(), 0755) == 0, "chmod");
    char* resolved = realpath(pattern.c_str(), nullptr);
    Check(resolved != nullptr, "realpath");
    root_ = resolved;
    std::free(resolved);
}

TempTree::~TempTree() {
    try {
        RemoveTree(root_);
    } catch (const std::exception&) {
        // A leftover directory in /tmp is not worth failing a test run for.
    }
}

std::string TempTree::Path(const std::string& relative) const {
    return root_ + "/" + relative;
}

void TempTree::Directory(const std::string& relative) const {
    Directory(relative, 0755);
}

void TempTree::Remove(const std::string& relative) const {
    Check(::remove(Path(relative).c_str()) == 0, "remove " + relative);
}

void TempTree::Directory(const std::string& relative, mode_t mode) const {
    Check(mkdir(Path(relative).c_str(), 0755) == 0, "mkdir " + relative);
    Chmod(relative, mode);
}

void TempTree::File(const std::string& relative, std::int64_t size) const {
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "open " + relative);
    WriteFile(fd, size);
    close(fd);
}

void TempTree::Symlink(const std::string& target, const std::string& relative) const {
    Check(symlink(target.c_str(), Path(relative).c_str()) == 0, "symlink " + relative);
}

void TempTree::HardLink(const std::string& existing, const std::string& relative) const {
    Check(link(Path(existing).c_str(), Path(relative).c_str()) == 0, "link " + relative);
}

void TempTree::Chmod(const std::string& relative, mode_t mode) const {
    Check(chmod(Path(relative).c_str(), mode) == 0, "chmod " + relative);
}

void TempTree::Chain(const std::string& relative, int depth, std::int64_t fileSize,
                     const std::string& name) const {
    int dir = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir >= 0, "open " + relative);
    for (int level = 0; level < depth; ++level) {
        Check(mkdirat(dir, name.c_str(), 0755) == 0, "mkdirat");
        const int file =
            openat(dir, (name + "/f").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        Check(file >= 0, "openat");
        WriteFile(file, fileSize);
        close(file);
        const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Check(next >= 0, "openat");
        close(dir);
        dir = next;
    }
    close(dir);
}

void RemoveTree(const std::string& path) {
    const std::string startedIn = WorkingDirectory();
    chmod(path.c_str(), 0700);
    Check(chdir(path.c_str()) == 0, "chdir " + path);
    // Depth first by changing directory, so depth costs neither descriptors nor path length.
    std::vector<std::string> below;
    for (;;) {
        DIR* listing = opendir(".");
        Check(listing != nullptr, "opendir");
        std::string subdirectory;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat status {};
            Check(lstat(name.c_str(), &status) == 0, "lstat " + name);
            if (S_ISDIR(status.st_mode)) {
                subdirectory = name;
                break;
            }
            Check(unlink(name.c_str()) == 0, "unlink " + name);
        }
        closedir(listing);
        if (!subdirectory.empty()) {
            chmod(subdirectory.c_str(), 0700);
            Check(chdir(subdirectory.c_str()) == 0, "chdir " + subdirectory);
            below.push_back(subdirectory);
            continue;
        }
        if (below.empty()) {
            break;
        }
        Check(chdir("..") == 0, "chdir ..");
        Check(rmdir(below.back().c_str()) == 0, "rmdir " + below.back());
        below.pop_back();
    }
    Check(chdir(startedIn.c_str()) == 0 || chdir("/") == 0, "chdir back");
    Check(rmdir(path.c_str()) == 0, "rmdir " + path);
}

}  // namespace korvala::testing
