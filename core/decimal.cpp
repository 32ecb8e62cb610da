#include "decimal.h"

#include <charconv>
#include <stdexcept>

namespace korvala {

namespace {

// Longest expansion FromQuotient makes. Rounding reads at most one digit past the 15 significant
// ones it keeps, so anything longer than that rounds exactly like the full quotient would.
constexpr int kQuotientSignificantDigits = 40;

// The next decimal digit of remainder / divisor (remainder < divisor) and the remainder after it:
// ten times the remainder, divided by the divisor, without a type wider than 64 bits. The
// divisor is a positive 64-bit signed value, so twice it still fits.
char NextDigit(std::uint64_t& remainder, std::uint64_t divisor) {
    std::uint64_t times = 0;
    int digit = 0;
    for (int i = 0; i < 10; ++i) {
        times += remainder;
        if (times >= divisor) {
            times -= divisor;
            ++digit;
        }
    }
    remainder = times;
    return static_cast<char>('0' + digit);
}

std::uint64_t Magnitude(std::int64_t value) {
    // Negating in unsigned arithmetic is defined for INT64_MIN too.
    return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

void TrimTrailingZeros(Decimal& value) {
    while (!value.digits.empty() && value.digits.back() == '0') {
        value.digits.pop_back();
    }
    if (value.digits.empty()) {
        value = Decimal{};
    }
}

}  // namespace

Decimal Decimal::FromInteger(std::int64_t value) {
    return FromQuotient(value, 1);
}

Decimal Decimal::FromQuotient(std::int64_t numerator, std::int64_t denominator) {
    if (denominator <= 0) {
        throw std::invalid_argument("Decimal::FromQuotient needs a positive denominator");
    }
    Decimal result;
    result.negative = numerator < 0;
    const std::uint64_t magnitude = Magnitude(numerator);
    const std::uint64_t divisor = static_cast<std::uint64_t>(denominator);

    const std::uint64_t integerPart = magnitude / divisor;
    if (integerPart > 0) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, integerPart).ptr;
        result.digits.assign(buffer, end);
        result.exponent = static_cast<int>(result.digits.size());
    }

    // Long division for the fraction.
    std::uint64_t remainder = magnitude % divisor;
    while (remainder != 0 && static_cast<int>(result.digits.size()) < kQuotientSignificantDigits) {
        const char digit = NextDigit(remainder, divisor);
        if (result.digits.empty() && digit == '0') {
            --result.exponent;  // a leading zero of the fraction
        } else {
            result.digits.push_back(digit);
        }
    }
    TrimTrailingZeros(result);
    return result;
}

Decimal Decimal::Rounded(int significant, int decimals) const {
    int kept = significant;
    if (decimals >= 0 && exponent + decimals < kept) {
        kept = exponent + decimals;
    }
    if (kept >= static_cast<int>(digits.size())) {
        return *this;
    }
    if (kept < 0) {
        return Decimal{};  // even the first dropped digit is a leading zero
    }

    Decimal result;
    result.negative = negative;
    result.exponent = exponent;
    result.digits = digits.substr(0, static_cast<std::size_t>(kept));
    if (digits[static_cast<std::size_t>(kept)] >= '5') {
        // Carry from the last kept digit; a carry out of the first makes 1 × 10^(exponent+1).
        int position = kept - 1;
        while (position >= 0 && result.digits[static_cast<std::size_t>(position)] == '9') {
            result.digits[static_cast<std::size_t>(position)] = '0';
            --position;
        }
        if (position >= 0) {
            ++result.digits[static_cast<std::size_t>(position)];
        } else {
            result.digits.insert(result.digits.begin(), '1');
            ++result.exponent;
        }
    }
    TrimTrailingZeros(result);
    return result;
}

}  // namespace korvala
