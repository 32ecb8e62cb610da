#pragma once

#include <string>
#include <string_view>

namespace korvala::win32 {

// The core's texts are UTF-8; the system's wide calls take UTF-16. Bytes that are not UTF-8
// become U+FFFD, and unpaired surrogates become U+FFFD on the way back.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace korvala::win32
