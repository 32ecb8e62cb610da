#include "thread_budget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace korvala {

namespace {

// The bytes the process has mapped, from /proc; 0 when /proc is not there to say.
std::size_t MappedBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr) {
        return 0;
    }
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

unsigned ThreadBudget(unsigned wanted, std::size_t stackBytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // A thread's heap, and once more while the first is placed on its alignment.
    constexpr std::size_t kHeap = 64 * kMiB;
    constexpr std::size_t kMargin = 16 * kMiB + kHeap;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const std::size_t taken = MappedBytes() + kMargin;
    const std::size_t room = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
    return static_cast<unsigned>(std::min<std::size_t>(wanted, room / (kHeap + stackBytes)));
}

}  // namespace korvala
