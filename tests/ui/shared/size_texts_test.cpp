/*
 * Checks how a line's size is put into words and drawn as a bar, from tables of inputs and
 * expected results. The text tests compare whole strings, so a change of wording has to be made
 * here too. The colour test checks properties of the result instead of exact colours, and the
 * width test covers rounding and the extremes of the range.
 */
#include "ui/shared/size_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/shared/bar_colour.h"

namespace korvala {
namespace {

using State = LineSize::State;

TEST(GroupedNumber, GroupsEveryThreeDigitsWithTheUsersSeparator) {
    struct Case {
        std::int64_t value;
        Separators separators;
        std::string text;
    };
    // Groups count from the right, so 1234567 splits as 1, 234, 567. The second separator is the
    // one between groups, and it may take several bytes, as the UTF-8 no-break space does. That
    // literal is written in pieces because a hex escape would otherwise take in the digits that
    // follow it.
    const std::vector<Case> cases = {
        {0, {}, "0"},
        {999, {}, "999"},
        {1000, {}, "1,000"},
        {1234567, {",", "."}, "1.234.567"},
        {1234567,
         {",", "\xc2\xa0"},
         "1\xc2\xa0"
         "234\xc2\xa0"
         "567"},
        {INT64_MAX, {}, "9,223,372,036,854,775,807"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupedNumber(c.value, c.separators), c.text) << c.value;
    }
}

TEST(LineSizeText, GivesTheFiguresInFullOrWhyThereAreNone) {
    struct Case {
        LineSize size;
        std::string text;
    };
    // Only a count of 1 takes the singular, so zero gives "0 folders". A default LineSize gives no
    // text at all, and for NotEntered the mark decides which reason is shown.
    const std::vector<Case> cases = {
        {{}, ""},
        {LineSize::Of({1536, 2, 1, 512}), "1,536 bytes in 2 files and 1 folder"},
        {LineSize::Of({1, 1, 0, 1}), "1 byte in 1 file and 0 folders"},
        {LineSize::Because(State::Link), "No size: a link, which the scan did not follow"},
        {LineSize::Because(State::NotEntered, EntryMark::PseudoFileSystem),
         "No size: a kernel's pseudo file system, which the scan counted as a folder without "
         "entering it"},
        {LineSize::Because(State::NotEntered, EntryMark::Loop),
         "No size: it leads back into the scanned tree, so the scan counted it as a folder "
         "without entering it"},
        {LineSize::Because(State::NotCounted),
         "No size: the scan does not count names beginning with \".\""},
        {LineSize::Because(State::Replaced),
         "No size: not the directory the scan measured here; scan again for its size"},
        {LineSize::Because(State::NotInScan),
         "No size: made since the scan; scan again for its size"},
        {LineSize::Because(State::BeyondBudget),
         "No size: past 256 MB of sizes the scan kept those of the upper levels only"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineSizeText(c.size, {}, DirectorySizes::DefaultBudget), c.text);
    }
}

TEST(CurrentDirectoryText, GivesTheBytesDirectlyInItAndWhenTheScanWasMade) {
    // The total of 5000 and the direct 1200 differ, so showing the wrong figure would fail.
    const LineSize sized = LineSize::Of({5000, 3, 1, 1200});
    EXPECT_EQ(CurrentDirectoryText(sized, {}, "04/01/2027 08:30"),
              "1,200 bytes in the files directly in it\nScanned 04/01/2027 08:30");
    // Without a size the whole text is empty, and the scan time is dropped as well.
    EXPECT_EQ(CurrentDirectoryText(LineSize::Because(State::Replaced), {}, "now"), "");
}

// Each palette as a line is drawn in it: background, text, and what the bar moves toward.
TEST(BarColour, ShowsAndKeepsTheTextReadableInEveryPalette) {
    struct Case {
        const char* name;
        Rgb background;
        Rgb text;
        Rgb accent;
    };
    // In the accent-as-background case, moving toward the accent changes nothing, yet the bar must
    // still differ from the background.
    const std::vector<Case> cases = {
        {"light", {255, 255, 255}, {0, 0, 0}, {48, 140, 198}},
        {"light, selected", {48, 140, 198}, {255, 255, 255}, {255, 255, 255}},
        {"dark", {42, 42, 42}, {255, 255, 255}, {42, 130, 218}},
        {"high contrast black", {0, 0, 0}, {255, 255, 255}, {26, 235, 255}},
        {"high contrast black, selected", {26, 235, 255}, {0, 0, 0}, {0, 0, 0}},
        {"high contrast white", {255, 255, 255}, {0, 0, 0}, {55, 0, 110}},
        {"accent as the background", {200, 200, 200}, {0, 0, 0}, {200, 200, 200}},
        {"low contrast to begin with", {120, 120, 120}, {160, 160, 160}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgb bar = BarColour(c.background, c.text, c.accent);
        EXPECT_NE(bar, c.background) << "a bar that does not show";
        // Text that starts above 4.5 against its background, such as black on white, must keep at
        // least 4.5 on the bar. A pair that starts below that need only lose no contrast. The 1e-9
        // allows for floating-point rounding.
        EXPECT_GE(ContrastRatio(c.text, bar),
                  std::min(4.5, ContrastRatio(c.text, c.background)) - 1e-9);
    }
}

TEST(BarWidth, IsInProportionToTheLargestSibling) {
    struct Case {
        std::int64_t bytes;
        std::int64_t largest;
        int width;
        int expected;
    };
    // 50 of 100 in 200 pixels gives 100. 1 of 1000000 would come to 0.0002 pixels but is raised to
    // 1, so that a size above zero still shows. Zero, negative sizes and a largest of 0 give no
    // bar. INT64_MAX times 7 does not fit in 64 bits, yet the full width is expected.
    const std::vector<Case> cases = {
        {100, 100, 200, 200}, {50, 100, 200, 100}, {1, 1000000, 200, 1},         {0, 100, 200, 0},
        {-1, 100, 200, 0},    {0, 0, 200, 0},      {INT64_MAX, INT64_MAX, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BarWidth(c.bytes, c.largest, c.width), c.expected) << c.bytes << "/" << c.largest;
    }
}

}  // namespace
}  // namespace korvala
