#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/separators.h"
#include "scan_sizes.h"

namespace korvala {

// A count in full, its digits grouped by the thousands separator: "1,234,567".
std::string GroupedNumber(std::int64_t value, const Separators& separators);

// What a line's tooltip and accessible description say of its size: the figures in full, as
// "1,536 bytes in 2 files and 1 folder", or why it has none; `budget` is what the figures were
// kept within. Empty for a line that shows nothing.
std::string LineSizeText(const LineSize& size, const Separators& separators, std::size_t budget);

// What the current directory's line says beside that: the bytes of the files directly in it, and
// `made`, when the scan was made, as the toolkit writes a date and time. Empty when it has no
// size.
std::string CurrentDirectoryText(const LineSize& size, const Separators& separators,
                                 std::string_view made);

}  // namespace korvala
