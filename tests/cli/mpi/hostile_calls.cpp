// Loaded with LD_PRELOAD into every process of a test's job, to make what a real tree cannot:
// a file named "huge-..." reports 2^62 bytes, apparent and allocated, so that a few of them
// overflow the byte sums across processes; and the process of rank KORVALA_TEST_DIE_RANK that opens
// a directory named "die-here" is killed on the spot, as the out-of-memory killer would.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr off_t kHuge = off_t{1} << 62;

bool HasPrefix(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ToDie() {
    const char* rank = std::getenv("OMPI_COMM_WORLD_RANK");
    const char* doomed = std::getenv("KORVALA_TEST_DIE_RANK");
    return rank && doomed && std::strcmp(rank, doomed) == 0;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fstatat(int dirFd, const char* name, struct stat* status, int flags) {
    static const auto real = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    const int result = real(dirFd, name, status, flags);
    if (result == 0 && HasPrefix(BaseName(name), "huge-")) {
        status->st_size = kHuge;
        status->st_blocks = kHuge / 512;
    }
    return result;
}

int fstatat64(int dirFd, const char* name, struct stat64* status, int flags) {
    static const auto real = Next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    const int result = real(dirFd, name, status, flags);
    if (result == 0 && HasPrefix(BaseName(name), "huge-")) {
        status->st_size = kHuge;
        status->st_blocks = kHuge / 512;
    }
    return result;
}

int openat(int dirFd, const char* name, int flags, ...) {
    static const auto real = Next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (std::strcmp(BaseName(name), "die-here") == 0 && ToDie()) {
        std::raise(SIGKILL);
    }
    return real(dirFd, name, flags, mode);
}

int openat64(int dirFd, const char* name, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    return openat(dirFd, name, flags, mode);
}

}  // extern "C"
