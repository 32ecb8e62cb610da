#pragma once

#include <cstdint>
#include <string>

namespace korvala {

// An exact (or, for a quotient that does not end, sufficiently long) decimal expansion:
// value = 0.digits × 10^exponent, with digits free of leading and trailing zeros.
// Zero has no digits and exponent 0.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    static Decimal FromInteger(std::int64_t value);
    // numerator / denominator, expanded to more digits than any rounding here looks at; exact
    // whenever the quotient ends, as every quotient by a power of two does.
    static Decimal FromQuotient(std::int64_t numerator, std::int64_t denominator);

    bool IsZero() const { return digits.empty(); }

    // Keeps at most `significant` digits and no digit below 10^-decimals, whichever keeps fewer.
    // The first dropped digit decides: 5 or more rounds the magnitude up (halves away from zero).
    // Pass a negative `decimals` for no limit on decimals.
    Decimal Rounded(int significant, int decimals) const;

    bool operator==(const Decimal&) const = default;
};

}  // namespace korvala
