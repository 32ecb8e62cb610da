#include "descriptor_plan.h"

#include <algorithm>

namespace korvala {

DescriptorPlan::DescriptorPlan(unsigned wanted, std::size_t budget, std::size_t forOthers) {
    constexpr std::size_t kPerWorker = 8;
    workers = static_cast<unsigned>(
        std::clamp<std::size_t>(budget / kPerWorker, 1, std::max(wanted, 1U)));
    // One worker alone has nobody to hand a directory to, unless other processes share the walk.
    const std::size_t wantedInQueue =
        workers == 1 && forOthers == 0 ? 0 : 2 * std::size_t{workers} + forOthers;
    queueCapacity =
        wantedInQueue == 0 ? 0 : std::max<std::size_t>(1, std::min(wantedInQueue, budget / 4));
    const std::size_t reserved = queueCapacity + 3 * std::size_t{workers};
    heldLevels = budget > reserved ? budget - reserved : 0;
}

}  // namespace korvala
