#include "descriptor_budget.h"

#include <sys/resource.h>

#include <algorithm>

namespace korvala {

std::size_t DescriptorBudget() {
    constexpr rlim_t kMargin = 64;
    constexpr rlim_t kLeast = 16;
    constexpr rlim_t kMost = rlim_t{1} << 20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMost;
    }
    const rlim_t budget = limit.rlim_cur > kMargin ? limit.rlim_cur - kMargin : 0;
    return static_cast<std::size_t>(std::clamp(budget, kLeast, kMost));
}

}  // namespace korvala
