#pragma once

#include <cstddef>

namespace korvala {

// How the descriptor budget is shared out. Each worker needs its current directory and up to two
// more for a moment (a subdirectory being opened, a level re-opened); queued directories hold
// one each; the rest is for the levels with subdirectories left to enter that the workers keep
// open to come back to, shared by all, so that one worker deep in a tree may keep many.
struct DescriptorPlan {
    unsigned workers;
    std::size_t queueCapacity;
    std::size_t heldLevels;

    // A plan for at most `wanted` workers within `budget` descriptors: fewer when the budget is
    // small, and one, with no queue, when it is smaller than one worker's share. A walk shared
    // with other processes keeps room in the queue for `forOthers` more directories, for them.
    DescriptorPlan(unsigned wanted, std::size_t budget, std::size_t forOthers = 0);
};

}  // namespace korvala
