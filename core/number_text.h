#pragma once

#include <cstdint>
#include <string>

#include "decimal.h"
#include "separators.h"

namespace korvala {

// General form with 15 significant digits: plain digits below 10^15 (no grouping), otherwise
// scientific, as 1E15 or 1.23456789012346E18. Negative values start with "-".
std::string FormatGeneral(const Decimal& value, const Separators& separators);
std::string FormatGeneral(std::int64_t value, const Separators& separators);

// Thousands grouping and exactly `digits` decimals, after rounding to at most `precision`
// significant digits and at most `digits` decimals; scientific when more than `precision` digits
// would stand before the point. FormatNumber(1536 / 1024, 12, 2) is "1.50".
std::string FormatNumber(const Decimal& value, int precision, int digits,
                         const Separators& separators);

}  // namespace korvala
