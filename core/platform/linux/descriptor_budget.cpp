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
    constexpr rlim_t kLeast = 16;
    constexpr rlim_t kMost = rlim_t{1} << 20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMost;
    }
    const rlim_t taken = kMargin + OpenDescriptors();
    const rlim_t budget = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
    return static_cast<std::size_t>(std::clamp(budget, kLeast, kMost));
}

}  // namespace korvala
