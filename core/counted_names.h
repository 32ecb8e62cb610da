#pragma once

#include <string_view>

namespace korvala {

// Whether an entry of this name is counted: every name that does not begin with "." is. So ".",
// ".." and every other name beginning with a full stop are neither counted nor entered by the
// walk. Only the first character is looked at.
template <typename Char>
constexpr bool IsCountedName(std::basic_string_view<Char> name) {
    return !name.empty() && name.front() != Char('.');
}
constexpr bool IsCountedName(std::string_view name) {
    return IsCountedName<char>(name);
}
// A name as Windows lists it: its first UTF-16 unit is "." exactly when its UTF-8 form's first
// byte is, so it need not be converted to be judged.
constexpr bool IsCountedName(std::wstring_view name) {
    return IsCountedName<wchar_t>(name);
}

// Whether the name is the directory itself or its parent, which a listing holds but which are
// not among its entries. The directory list shows every other name, those beginning with "."
// too: the rule above is for counting, not for finding one's way.
constexpr bool IsSelfOrParentName(std::string_view name) {
    return name == "." || name == "..";
}

}  // namespace korvala
