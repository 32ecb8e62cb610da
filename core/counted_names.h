#pragma once

#include <string_view>

namespace korvala {

// Whether an entry of this name is counted: every name that does not begin with "." is. So ".",
// ".." and every other name beginning with a full stop are neither counted nor entered, nor shown
// as a subdirectory. Only the first character is looked at.
constexpr bool IsCountedName(std::string_view name) {
    return !name.empty() && name.front() != '.';
}

}  // namespace korvala
