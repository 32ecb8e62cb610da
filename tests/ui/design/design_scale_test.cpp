#include "design/design_scale.h"

#include <gtest/gtest.h>

#include "design/unit1_design.h"
#include "design/unit2_design.h"

namespace korvala::design {
namespace {

TEST(DesignScale, RoundsHalvesAwayFromZero) {
    const struct {
        int value;
        int pixelsPerInch;
        int scaled;
    } rows[] = {
        {252, 120, 252}, {252, 96, 202},  // 201.6
        {85, 96, 68},    {31, 96, 25},    // 24.8
        {5, 96, 4},      {-5, 96, -4},    // ±4.0
        {15, 96, 12},    {-15, 96, -12},  // exactly ±12
        {5, 144, 6},     {-5, 144, -6},   // ±6.0
        {1, 180, 2},     {-1, 180, -2},   // ±1.5, away from zero
        {3, 100, 3},     {-3, 100, -3},   // ±2.5
        {17, 192, 27},   {0, 96, 0},      // 27.2
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ScaleDesignPixels(row.value, row.pixelsPerInch), row.scaled)
            << row.value << " at " << row.pixelsPerInch;
    }
    // The product is taken in 64 bits: no overflow on the way for a large coordinate.
    EXPECT_EQ(ScaleDesignPixels(100'000'000, 96), 80'000'000);
}

// Controls that touch in the design touch after scaling: the main window's strips in one parent
// stack without a gap or an overlap at any resolution.
TEST(DesignScale, ScalesEdgesSoThatNeighboursStillTouch) {
    const TUnit1Design& d = Unit1Design;
    for (const int pixelsPerInch : {96, 120, 144, 168, 192}) {
        SCOPED_TRACE(pixelsPerInch);
        const TBounds panel5 = ScaleBounds(d.Panel5.Control.Bounds, pixelsPerInch);
        const TBounds panel4 = ScaleBounds(d.Panel4.Control.Bounds, pixelsPerInch);
        const TBounds panel3 = ScaleBounds(d.Panel3.Control.Bounds, pixelsPerInch);
        const TBounds panel2 = ScaleBounds(d.Panel2.Control.Bounds, pixelsPerInch);
        EXPECT_EQ(panel5.Top + panel5.Height, panel4.Top);
        EXPECT_EQ(panel3.Top + panel3.Height, panel2.Top);
    }
    EXPECT_EQ(ScaleBounds({1, 268, 250, 51}, 96).Height, 41);  // 255 - 214
    EXPECT_EQ(ScaleBounds({0, 217, 250, 50}, 96).Height, 40);  // 213 - 173
}

TEST(DesignScale, ScalesFontHeightsAndKeepsThemVisible) {
    EXPECT_EQ(ScaleFontHeight(Unit1Design.Form1.Font, 96), 11);   // 11.2
    EXPECT_EQ(ScaleFontHeight(Unit2Design.Memo1.Font, 96), 14);   // 13.6
    EXPECT_EQ(ScaleFontHeight(Unit2Design.Memo1.Font, 120), 17);  // as designed
    EXPECT_EQ(ScaleFontHeight(Unit2Design.Memo1.Font, 192), 27);
    EXPECT_EQ(ScaleFontHeight({.Name = "Arial", .Height = -1}, 24), 1);  // 0.2, never 0
}

}  // namespace
}  // namespace korvala::design
