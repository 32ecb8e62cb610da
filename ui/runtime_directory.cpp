#include "runtime_directory.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace korvala {

namespace {

// The directory's name for the signal handler, which may call only what is safe in one.
char gMadeDirectory[4096];

// SIGABRT too: Qt aborts where it cannot open the display it was given.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGABRT};

extern "C" void RemoveAndEnd(int signal) {
    ::rmdir(gMadeDirectory);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

PrivateRuntimeDirectory::PrivateRuntimeDirectory() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set != nullptr && *set != '\0') {
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/korvala-runtime-XXXXXX";
    // Without it Qt falls back to its own; the program runs all the same.
    if (pattern.size() >= sizeof gMadeDirectory || ::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path_ = pattern;
    std::memcpy(gMadeDirectory, path_.c_str(), path_.size() + 1);
    for (const int signal : kEndingSignals) {
        std::signal(signal, RemoveAndEnd);
    }
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory() {
    if (path_.empty()) {
        return;
    }
    for (const int signal : kEndingSignals) {
        std::signal(signal, SIG_DFL);
    }
    ::unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvala
