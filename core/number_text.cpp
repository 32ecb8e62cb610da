/*
 * Turns a Decimal into text, either in general form or with grouped thousands and fixed decimals.
 * Both forms round first and choose between plain and scientific layout from the rounded exponent,
 * because a carry can lengthen the number. The helpers rely on value = 0.digits × 10^exponent: the
 * exponent says where the point falls among the digits.
 */
#include "number_text.h"

namespace korvala {

namespace {

constexpr int kGeneralPrecision = 15;

// The digits before the point: a single "0" for a value below one, else the digits zero-filled
// up to the exponent.
std::string IntegerPart(const Decimal& value) {
    if (value.exponent <= 0) {
        return "0";
    }
    const auto length = static_cast<std::size_t>(value.exponent);
    // Trailing zeros are not stored, so 1200 is digits "12" with exponent 4: substr gives "12" and
    // resize restores "1200".
    std::string integer = value.digits.substr(0, length);
    integer.resize(length, '0');
    return integer;
}

// The significant digits after the point, with the zeros that stand between it and them.
std::string FractionPart(const Decimal& value) {
    if (value.exponent >= 0) {
        const auto length = static_cast<std::size_t>(value.exponent);
        return length < value.digits.size() ? value.digits.substr(length) : std::string();
    }
    // For 0.05, digits "5" and exponent -1, one zero goes in front: "05".
    return std::string(static_cast<std::size_t>(-value.exponent), '0') + value.digits;
}

std::string Sign(const Decimal& value) {
    return value.negative && !value.IsZero() ? "-" : "";
}

// d.dddEx: the first digit, the rest after the decimal separator, and the power of ten.
std::string Scientific(const Decimal& value, const Separators& separators) {
    std::string text = Sign(value) + value.digits.substr(0, 1);
    if (value.digits.size() > 1) {
        text += separators.decimal;
        text += value.digits.substr(1);
    }
    text += 'E';
    // The stored point stands before the first digit, the printed one after it, hence one less.
    text += std::to_string(value.exponent - 1);
    return text;
}

std::string Grouped(const std::string& integer, const std::string& thousands) {
    std::string text;
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // Counts the digits still to come: in 1234567 a separator falls before index 1 (6 left)
        // and index 4 (3 left).
        if (i > 0 && (integer.size() - i) % 3 == 0) {
            text += thousands;
        }
        text += integer[i];
    }
    return text;
}

}  // namespace

std::string FormatGeneral(const Decimal& value, const Separators& separators) {
    const Decimal rounded = value.Rounded(kGeneralPrecision, -1);
    if (rounded.IsZero()) {
        return "0";
    }
    // 0.0001 has exponent -3 and stays plain, 0.00001 has -4 and becomes 1E-5; 10^15 has exponent
    // 16 and becomes 1E15.
    if (rounded.exponent < -3 || rounded.exponent > kGeneralPrecision) {
        return Scientific(rounded, separators);
    }
    std::string text = Sign(rounded) + IntegerPart(rounded);
    if (rounded.exponent < static_cast<int>(rounded.digits.size())) {
        text += separators.decimal;
        text += FractionPart(rounded);
    }
    return text;
}

std::string FormatGeneral(std::int64_t value, const Separators& separators) {
    return FormatGeneral(Decimal::FromInteger(value), separators);
}

std::string FormatNumber(const Decimal& value, int precision, int digits,
                         const Separators& separators) {
    const Decimal rounded = value.Rounded(precision, digits);
    // With precision 3, 999.5 rounds to 1000, whose exponent 4 exceeds 3, so it prints as 1E3.
    if (rounded.exponent > precision) {
        return Scientific(rounded, separators);
    }
    std::string text = Sign(rounded) + Grouped(IntegerPart(rounded), separators.thousands);
    if (digits > 0) {
        std::string fraction = FractionPart(rounded);
        // Rounding left at most this many decimals, so this only pads: "5" becomes "50", and
        // zero's empty fraction "00".
        fraction.resize(static_cast<std::size_t>(digits), '0');
        text += separators.decimal;
        text += fraction;
    }
    return text;
}

}  // namespace korvala
