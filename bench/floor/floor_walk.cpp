// The floor: the least a walk can do to count a tree the way korvala-scan counts it. Per
// directory it opens, lists with getdents64 until the end, and closes; per entry whose name does
// not begin with "." it makes one fstatat that does not follow symbolic links. Nothing else: no
// progress lines, no change of directory, no checks beyond what the counting needs.
//
//   korvala-floor DIRECTORY
//   folders 1000 files 1000000 file_bytes 2047730458 total_size 2051826458
//
// folders counts the directories below DIRECTORY, files every other counted entry (symbolic
// links with their own size), file_bytes their apparent sizes, total_size those plus the
// directories' own sizes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Totals {
    std::uint64_t folders = 0;
    std::uint64_t files = 0;
    std::uint64_t fileBytes = 0;
    std::uint64_t totalSize = 0;
};

constexpr std::size_t kChunk = std::size_t{32} * 1024;

// The listings of the directories on the current path, one after the other: memory grows with
// the depth and the directories' sizes, not with the number of entries walked.
std::vector<char> listings;

[[noreturn]] void Fail(const char* what, const char* name) {
    std::fprintf(stderr, "korvala-floor: %s %s: %s\n", what, name, std::strerror(errno));
    std::exit(1);
}

// Walks the directory open on dirFd; its listing goes into `listings` from offset `base` on.
void Walk(int dirFd, std::size_t base, Totals& totals) {
    std::size_t end = base;
    for (;;) {
        if (listings.size() < end + kChunk) {
            listings.resize(end + kChunk);
        }
        long n = syscall(SYS_getdents64, dirFd, listings.data() + end, kChunk);
        if (n < 0) {
            Fail("cannot list", "a directory");
        }
        if (n == 0) {
            break;
        }
        end += static_cast<std::size_t>(n);
    }
    for (std::size_t pos = base; pos < end;) {
        // Re-read through the offset: walking a subdirectory may have moved `listings`.
        const auto* entry = reinterpret_cast<const struct dirent64*>(listings.data() + pos);
        pos += entry->d_reclen;
        if (entry->d_name[0] == '.') {
            continue;
        }
        struct stat status;
        if (fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;  // vanished since it was listed
            }
            Fail("cannot stat", entry->d_name);
        }
        auto size = static_cast<std::uint64_t>(status.st_size);
        totals.totalSize += size;
        if (!S_ISDIR(status.st_mode)) {
            ++totals.files;
            totals.fileBytes += size;
            continue;
        }
        ++totals.folders;
        int fd = openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == EACCES) {
                continue;  // cannot be listed: counts as empty
            }
            Fail("cannot open", entry->d_name);
        }
        Walk(fd, end, totals);
        close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvala-floor DIRECTORY\n");
        return 2;
    }
    // One descriptor stays open per level of depth, so allow as many as the hard limit does.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open", argv[1]);
    }
    Totals totals;
    Walk(fd, 0, totals);
    close(fd);
    std::printf("folders %llu files %llu file_bytes %llu total_size %llu\n",
                static_cast<unsigned long long>(totals.folders),
                static_cast<unsigned long long>(totals.files),
                static_cast<unsigned long long>(totals.fileBytes),
                static_cast<unsigned long long>(totals.totalSize));
    return 0;
}
