#pragma once

#include <cstddef>
#include <vector>

namespace korvala {

// Appends to `names` the counted names (IsCountedName) among the linux_dirent64 records that a
// getdents64 call placed in the first `bytes` bytes of `buffer`, in their order, each followed by
// a NUL.
void AppendCountedNames(const char* buffer, std::size_t bytes, std::vector<char>& names);

}  // namespace korvala
