/*
 * Builds small or very deep file trees for tests under a fresh temporary directory, and takes them
 * down again whatever modes the test left on them. Each step checks its system call and throws
 * with the text of errno, except in the destructor, which records a test failure. Deep trees are
 * built through directory descriptors and removed by changing directory, so paths stay short.
 * Removal moves the whole process's current directory for a while, so nothing else may rely on
 * relative paths meanwhile.
 */
#include "temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvala::testing {

namespace {

// errno must still be that of the failed call when this runs.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Check(bool ok, const std::string& what) {
    if (!ok) {
        Fail(what);
    }
}

void WriteFile(int fd, std::int64_t size) {
    // 1 << 20 is 1048576 bytes. A file up to and including that size gets real data; one byte more
    // and ftruncate only sets the length, leaving a hole that takes no data blocks on file systems
    // with sparse files.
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
    // mkdtemp writes the chosen name over the six X characters in place, so `pattern` holds the
    // real path afterwards.
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    // Readable by everyone, so a test may scan it after dropping its privileges.
    Check(chmod(pattern.c_str(), 0755) == 0, "chmod");
    // Resolves symbolic links in the parent, so that Root() matches what the system reports for
    // the directory. The buffer comes from malloc and has to go back through free.
    char* resolved = realpath(pattern.c_str(), nullptr);
    Check(resolved != nullptr, "realpath");
    root_ = resolved;
    std::free(resolved);
}

TempTree::~TempTree() {
    // An exception leaving a destructor would end the whole test program.
    try {
        RemoveTree(root_);
    } catch (const std::exception& error) {
        // Not a reason to stop the test, but a failure: each run would leave its tree behind.
        ADD_FAILURE() << "the temporary tree " << root_ << " was not removed: " << error.what();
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
    // mkdir's mode is cut by the umask, while chmod's is not: with umask 022, asking for 0777
    // would otherwise give 0755.
    Chmod(relative, mode);
}

void TempTree::File(const std::string& relative, std::int64_t size) const {
    // O_EXCL makes a name that is already taken an error instead of reusing the file.
    const int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    Check(fd >= 0, "open " + relative);
    WriteFile(fd, size);
    close(fd);
}

void TempTree::Symlink(const std::string& target, const std::string& relative) const {
    // The target is stored as given, not put under the root: a relative one is resolved from the
    // link's own directory, and it need not exist.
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
    // `dir` is the directory that the next level is made in, so each call needs only a short name.
    // A depth of 3 with the name d gives d/f, d/d/f and d/d/d/f below `relative`.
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
        // Closed once the next level is open, so at most two directory descriptors are held at a
        // time, whatever the depth.
        close(dir);
        dir = next;
    }
    close(dir);
}

namespace {

// Removes everything in `path`, and is left in it.
void EmptyDirectory(const std::string& path) {
    // A test may have taken away the rights to list, enter or change the directory. The result is
    // not checked here, as chdir reports a directory that cannot be entered.
    chmod(path.c_str(), 0700);
    Check(chdir(path.c_str()) == 0, "chdir " + path);
    // Depth first by changing directory, so depth costs neither descriptors nor path length. Each
    // directory is listed once: its files go at once, its subdirectories are kept to enter, so a
    // directory of many subdirectories is not listed again for each of them.
    struct Level {
        // Empty for the starting directory, which is emptied here but removed by RemoveTree.
        std::string name;
        std::vector<std::string> subdirectories;
    };
    std::vector<Level> levels(1);
    const auto list = [](Level& level) {
        // Lists the current directory, so a level must be entered before it is listed.
        DIR* listing = opendir(".");
        Check(listing != nullptr, "opendir");
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat status {};
            // lstat looks at the link itself, so a symbolic link to a directory is unlinked and
            // its target left alone.
            Check(lstat(name.c_str(), &status) == 0, "lstat " + name);
            if (S_ISDIR(status.st_mode)) {
                level.subdirectories.push_back(name);
            } else {
                Check(unlink(name.c_str()) == 0, "unlink " + name);
            }
        }
        closedir(listing);
    };
    list(levels.back());
    // With a/f and a/b in the tree, listing the start keeps a; entering a unlinks f and keeps b; b
    // is empty, so the walk goes up and removes b, then up again and removes a.
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.subdirectories.empty()) {
            // Copied because pop_back destroys the level that holds it.
            const std::string name = level.name;
            levels.pop_back();
            // When the starting level is popped there is no step up, which leaves the process in
            // `path`.
            if (!levels.empty()) {
                Check(chdir("..") == 0, "chdir ..");
                Check(rmdir(name.c_str()) == 0, "rmdir " + name);
            }
            continue;
        }
        Level below{level.subdirectories.back(), {}};
        // Taken off the list before push_back, which may move the levels in memory and leave
        // `level` dangling.
        level.subdirectories.pop_back();
        chmod(below.name.c_str(), 0700);
        Check(chdir(below.name.c_str()) == 0, "chdir " + below.name);
        levels.push_back(std::move(below));
        list(levels.back());
    }
}

}  // namespace

void RemoveTree(const std::string& path) {
    // Held open rather than named, so that a current directory that was itself removed (a test's
    // earlier tree) is no obstacle and is where the caller is left again.
    const int startedIn = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    Check(startedIn >= 0, "open .");
    // Closes the descriptor whether or not the return succeeds, so each path below calls it once.
    const auto goBack = [startedIn] {
        const bool back = fchdir(startedIn) == 0;
        close(startedIn);
        return back;
    };
    try {
        EmptyDirectory(path);
    } catch (...) {
        // The result is ignored so that the caller gets the first error, not one from going back.
        goBack();
        throw;
    }
    // Comes before rmdir because a relative `path` holds only from the directory the caller was
    // in.
    Check(goBack(), "fchdir back");
    Check(rmdir(path.c_str()) == 0, "rmdir " + path);
}

}  // namespace korvala::testing
