#pragma once

#include <cstddef>

namespace korvala {

// How many of `wanted` threads with stacks of `stackBytes` the limit on the address space
// (RLIMIT_AS, `ulimit -v`) leaves room for beside what the process has mapped already: `wanted`
// when there is no limit, and possibly 0. Each thread's allocations come from a heap of its own
// that the C library reserves in one piece (64 MiB on a 64-bit glibc); a thread that cannot have
// one allocates a page for every small block, and a walk on it runs out of memory where the
// same walk on one thread would not.
unsigned ThreadBudget(unsigned wanted, std::size_t stackBytes);

}  // namespace korvala
