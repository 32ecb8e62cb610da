#include "descriptor_budget.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace korvala {

namespace {

// The descriptors the process has open, those it inherited included (a parent may leave it
// hundreds); 0 when /proc is not there to say.
rlim_t OpenDescriptors() {
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return 0;
    }
    rlim_t open = 0;
    while (const dirent* entry = ::readdir(listing)) {
        open += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(listing);
    return open > 0 ? open - 1 : 0;  // less the listing's own
}

}  // namespace

std::size_t DescriptorBudget() {
    constexpr rlim_t kMargin = 64;
    constexpr rlim_t kMost = rlim_t{1} << 20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMost;
    }
    const rlim_t open = OpenDescriptors();
    const rlim_t free = limit.rlim_cur > open ? limit.rlim_cur - open : 0;
    // Never more than is free: a walk that counts on descriptors it cannot have fails where one
    // that knows gives some up. When few are free, the margin is a part of them.
    const rlim_t margin = std::min(kMargin, free / 4);
    return static_cast<std::size_t>(std::min(free - margin, kMost));
}

}  // namespace korvala
