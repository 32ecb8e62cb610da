#pragma once

#include <cstdint>
#include <string>

namespace korvala::win32 {

// A count of bytes in its short form, as the shell writes one in the user's language: "1.50 KB".
std::wstring DataSizeText(std::int64_t bytes);

}  // namespace korvala::win32
