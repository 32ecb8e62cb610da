/*
 * Pins down the exact texts a scan shows: the progress caption, the four result lines and the
 * message with its full stop. Expected strings are spelled out whole, so a single changed blank
 * fails. Separators are passed in as constants, not read from the locale.
 */
#include "core/scan_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace korvala {
namespace {

// Decimal separator first, thousands separator second.
const Separators kDotComma{".", ","};
const Separators kCommaBlank{",", " "};

TEST(ProgressCaption, JoinsRootOrdinalAndSizeWithTheFixedBlanks) {
    EXPECT_EQ(ProgressCaption("/data", 17, 512, kDotComma),
              "/data  17  files and folders    Size: 512");
    EXPECT_EQ(ProgressCaption("/", 1, 0, kCommaBlank), "/  1  files and folders    Size: 0");
    // Sizes from 10^15 on are scientific, with the decimal separator.
    EXPECT_EQ(ProgressCaption("/r", 2, 1'500'000'000'000'000, kCommaBlank),
              "/r  2  files and folders    Size: 1,5E15");
}

TEST(ProgressLineBuilder, RewritesOnlyTheFiguresFromLineToLine) {
    ProgressLineBuilder builder("/a b", kDotComma);
    EXPECT_EQ(builder.Build(1, 999'999'999'999'999),
              "/a b  1  files and folders    Size: 999999999999999");
    // One builder serves all these calls, so figures that grow and shrink would show leftovers:
    // here the size drops from 15 digits to 4, next the ordinal from 10 digits to 1.
    EXPECT_EQ(builder.Build(2147483647, 4096), "/a b  2147483647  files and folders    Size: 4096");
    EXPECT_EQ(builder.Build(3, 1'000'000'000'000'000), "/a b  3  files and folders    Size: 1E15");
    EXPECT_EQ(builder.Build(4, 7), ProgressCaption("/a b", 4, 7, kDotComma));
}

TEST(ResultLines, AreTheFourLinesOfTheResultsWindow) {
    EXPECT_EQ(ResultLines(3, 12, 1536, "/data", kDotComma),
              (std::array<std::string, 4>{"3 folders ", "12 files 1536 bytes", "1.50 kilobytes",
                                          "In tree /data"}));
    EXPECT_EQ(ResultLines(0, 0, 0, "/", kDotComma),
              (std::array<std::string, 4>{"0 folders ", "0 files 0 bytes", "0.00 kilobytes",
                                          "In tree /"}));
}

TEST(ResultLines, OnlyTheKilobytesLineFollowsTheSeparators) {
    // 1,024,000 / 1024 = 1000 kilobytes, the smallest whole part that needs a thousands separator;
    // the folder count of 1000 stays ungrouped.
    const auto lines = ResultLines(1000, 2147483647, 1'024'000, "/x", kCommaBlank);
    EXPECT_EQ(lines[0], "1000 folders ");
    EXPECT_EQ(lines[1], "2147483647 files 1024000 bytes");
    EXPECT_EQ(lines[2], "1 000,00 kilobytes");
    EXPECT_EQ(lines[3], "In tree /x");
}

// The last byte decides: "-" (0x2D) is below "." (0x2E) and "/" (0x2F) above. An empty message
// stays empty.
TEST(MessageWithFullStop, AddsAFullStopAfterACharacterThatSortsAfterIt) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"File access denied", "File access denied."},
        {"I/O error 5", "I/O error 5."},
        {"Already ends.", "Already ends."},
        {"", ""},
        {"Ends in a blank ", "Ends in a blank "},  // a blank sorts before "."
        {"Dash-", "Dash-"},
        {"Slash/", "Slash/."},
        {"\u00e9", "\u00e9."},  // bytes above 127 sort after "."
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageWithFullStop(c.message), c.shown) << c.message;
    }
}

}  // namespace
}  // namespace korvala
