/*
 * Checks the fonts and the colour made from the design by reading each font's description back
 * from GDI.
 */
#include "screen.h"

#include <gtest/gtest.h>

#include "design/unit1_design.h"
#include "design/unit2_design.h"
#include "wide_text.h"

namespace korvala::win32 {
namespace {

LOGFONTW Described(const UniqueFont& font) {
    LOGFONTW described{};
    GetObjectW(font.get(), sizeof described, &described);
    return described;
}

// Fonts are made at the character height the design gives, scaled from 120 pixels per inch.
TEST(DesignFont, TakesTheScaledCharacterHeightNameWeightAndSlant) {
    const struct {
        int pixelsPerInch;
        int memoHeight;
        int formHeight;
    } rows[] = {{96, 14, 11}, {120, 17, 14}, {144, 20, 17}, {192, 27, 22}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pixelsPerInch);
        const LOGFONTW memo =
            Described(CreateDesignFont(design::Unit2Design.Memo1.Font, row.pixelsPerInch));
        // A negative lfHeight asks for the height of the characters; a positive one would mean the
        // whole cell, with its internal leading.
        EXPECT_EQ(memo.lfHeight, -row.memoHeight);
        EXPECT_EQ(Narrow(memo.lfFaceName), "Arial");
        EXPECT_EQ(memo.lfWeight, FW_BOLD);
        EXPECT_TRUE(memo.lfItalic);
        const LOGFONTW form =
            Described(CreateDesignFont(design::Unit1Design.Form1.Font, row.pixelsPerInch));
        EXPECT_EQ(form.lfHeight, -row.formHeight);
        EXPECT_EQ(Narrow(form.lfFaceName), "MS Sans Serif");
        EXPECT_EQ(form.lfWeight, FW_NORMAL);
        EXPECT_FALSE(form.lfItalic);
    }
    EXPECT_EQ(ToColorRef(design::Unit2Design.Memo1.Font.Color), RGB(128, 0, 128));
}

}  // namespace
}  // namespace korvala::win32
