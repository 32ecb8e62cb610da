#pragma once

#include <string>
#include <string_view>

namespace korvala {

// The core's texts are UTF-8; the system's are UTF-16. A unit that is not valid in its encoding
// becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The same into a buffer kept between calls, so that a walk converts without allocating.
void AppendUtf8(std::wstring_view text, std::string& out);

}  // namespace korvala
