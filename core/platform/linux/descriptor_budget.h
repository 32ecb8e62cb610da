#pragma once

#include <cstddef>

namespace korvala {

// How many directory descriptors a walk may hold at once: the soft limit of open files less those
// open already and a margin for the rest of the program (64, or a quarter of those free when that
// is less), at most 2^20, and possibly 0. A walk that needs more gives some up and comes back to
// those directories the slow way.
std::size_t DescriptorBudget();

}  // namespace korvala
