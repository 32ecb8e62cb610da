/*
 * Checks, table by table, how numbers become text. Quotients are expanded into a Decimal, whose
 * sign, digits and exponent the last test pins down; the formatters round those digits, choose
 * fixed or scientific notation and put in the caller's separators. The general format keeps up to
 * 15 significant digits and does not group, while the number format is run here with 12 digits and
 * two decimals and does group. Many cases sit on or right beside a rounding or notation limit.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/decimal.h"

namespace korvala {
namespace {

// The decimal mark comes first, the thousands separator second. The comma has opposite roles in
// the two sets, so mixing them up shows in the text.
const Separators kDotComma{".", ","};
const Separators kCommaBlank{",", " "};

// numerator / denominator and its text.
struct QuotientCase {
    std::int64_t numerator;
    std::int64_t denominator;
    const char* text;
};

struct GeneralCase {
    std::int64_t value;
    const char* text;
};

TEST(FormatGeneral, WritesIntegersPlainBelowTenToTheFifteenthAndScientificFromThere) {
    // 1,234,567,890,123,456 has sixteen digits, one more than are kept: the final 6 is dropped and
    // rounds the 5 before it up to 6.
    const GeneralCase cases[] = {
        {0, "0"},
        {7, "7"},
        {-42, "-42"},
        {1536, "1536"},  // never grouped
        {999'999'999'999'999, "999999999999999"},
        {1'000'000'000'000'000, "1E15"},
        {1'234'567'890'123'456, "1.23456789012346E15"},  // 16 digits: rounded to 15
        {1'000'000'000'000'001, "1E15"},                 // rounding drops the trailing one
        {9'999'999'999'999'999, "1E16"},                 // the carry moves the exponent
        {1'200'000'000'000'000, "1.2E15"},               // trailing zeros dropped
        {-1'000'000'000'000'000, "-1E15"},
        {std::numeric_limits<std::int64_t>::max(), "9.22337203685478E18"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22337203685478E18"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, kDotComma), c.text) << c.value;
    }
}

TEST(FormatGeneral, WritesFractionsFixedDownToTheThousandthsAndScientificBelow) {
    // The exponents named below belong to a value written as 0.digits, so they are one above the E
    // in the text: 1234 / 100,000,000 is 0.1234 times ten to the -4, printed as 1.234E-5.
    const QuotientCase cases[] = {
        {3, 2, "1.5"},
        {1, 8, "0.125"},
        {1, 1000, "0.001"},
        {1234, 10'000'000, "0.0001234"},  // exponent -3: still fixed
        {1234, 100'000'000, "1.234E-5"},  // exponent -4: scientific
        {-1, 4, "-0.25"},
        {1, 3, "0.333333333333333"},
        {2, 3, "0.666666666666667"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatGeneral(Decimal::FromQuotient(c.numerator, c.denominator), kDotComma),
                  c.text)
            << c.numerator << "/" << c.denominator;
    }
    EXPECT_EQ(FormatGeneral(Decimal::FromQuotient(3, 2), kCommaBlank), "1,5");
    EXPECT_EQ(FormatGeneral(1'234'567'890'123'456, kCommaBlank), "1,23456789012346E15");
}

TEST(FormatNumber, GroupsThousandsAndKeepsTwoDecimals) {
    struct Case {
        std::int64_t bytes;  // formatted as bytes / 1024
        const char* dotComma;
        const char* commaBlank;
    };
    // In the scientific case the quotient is about 1,205,632,705,198,688; twelve digits round to
    // 1.20563270520, and the closing zero is dropped.
    const Case cases[] = {
        {0, "0.00", "0,00"},
        {1536, "1.50", "1,50"},
        {128, "0.13", "0,13"},   // 0.125: a half goes away from zero
        {1023, "1.00", "1,00"},  // 0.999...: the carry reaches the integer part
        {5, "0.00", "0,00"},     // 0.0048828125
        {1'024'000, "1,000.00", "1 000,00"},
        {1'024'000'000, "1,000,000.00", "1 000 000,00"},
        {-1536, "-1.50", "-1,50"},
        // 999,999,999,999 KiB: twelve integer digits, still grouped.
        {1'023'999'999'998'976, "999,999,999,999.00", "999 999 999 999,00"},
        // Thirteen digits before the point: scientific with twelve significant digits.
        {1'234'567'890'123'456'789, "1.2056327052E15", "1,2056327052E15"},
        {std::numeric_limits<std::int64_t>::max(), "9.00719925474E15", "9,00719925474E15"},
    };
    for (const auto& c : cases) {
        const Decimal kib = Decimal::FromQuotient(c.bytes, 1024);
        EXPECT_EQ(FormatNumber(kib, 12, 2, kDotComma), c.dotComma) << c.bytes;
        EXPECT_EQ(FormatNumber(kib, 12, 2, kCommaBlank), c.commaBlank) << c.bytes;
    }
}

TEST(FormatNumber, RoundsAtTheSecondDecimalOrTheTwelfthDigitWhicheverComesFirst) {
    // Only the first dropped digit decides the rounding. In 999,999,999,999.96 the twelve integer
    // digits use up the precision, so the 9 after the point rounds up, and the carry adds a
    // thirteenth digit that forces scientific notation.
    const QuotientCase cases[] = {
        {5, 1000, "0.01"},                  // 0.005 rounds up
        {4999, 1'000'000, "0.00"},          // 0.004999 rounds down
        {5, 10'000, "0.00"},                // 0.0005: the first dropped digit is a zero
        {99'999'999'999'996, 100, "1E12"},  // 999,999,999,999.96 carries to 13 digits
        {12'345'678'901'234, 100, "123,456,789,012.00"},  // 12 digits: .34 is past the precision
        {123'456'789'015, 10, "12,345,678,901.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumber(Decimal::FromQuotient(c.numerator, c.denominator), 12, 2, kDotComma),
                  c.text)
            << c.numerator << "/" << c.denominator;
    }
}

TEST(FormatNumber, TakesSeparatorsOfMoreThanOneByte) {
    // U+202F takes three bytes in UTF-8, so a separator must be handled as a string, not as one
    // char.
    const Separators narrowNoBreakSpace{",", "\u202f"};
    EXPECT_EQ(FormatNumber(Decimal::FromQuotient(1'024'000, 1024), 12, 2, narrowNoBreakSpace),
              "1\u202f000,00");
}

TEST(Decimal, ExpandsQuotientsExactly) {
    // The value is 0.digits times ten to the exponent: 1 / 1024 is 0.0009765625, hence 9765625
    // with -3.
    EXPECT_EQ(Decimal::FromQuotient(1, 1024), (Decimal{false, "9765625", -3}));
    EXPECT_EQ(Decimal::FromQuotient(0, 7), Decimal{});
    // Trailing zeros are stripped: 1200 is 0.12 times ten to the 4.
    EXPECT_EQ(Decimal::FromInteger(1200), (Decimal{false, "12", 4}));
    // The magnitude of the smallest value does not fit in int64_t, so negating it in that type
    // would overflow.
    EXPECT_EQ(Decimal::FromInteger(std::numeric_limits<std::int64_t>::min()),
              (Decimal{true, "9223372036854775808", 19}));
}

}  // namespace
}  // namespace korvala
