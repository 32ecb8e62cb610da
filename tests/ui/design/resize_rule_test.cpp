#include "design/resize_rule.h"

#include <gtest/gtest.h>

#include "design/unit1_design.h"

namespace korvala {
namespace {

TEST(RoundHalfToEven, TakesTheEvenNeighbourOnExactHalves) {
    const struct {
        double value;
        int rounded;
    } rows[] = {
        {87.5, 88}, {88.5, 88}, {49.5, 50}, {48.5, 48}, {0.5, 0},     {1.5, 2},     {-0.5, 0},
        {-1.5, -2}, {-2.5, -2}, {87.4, 87}, {87.6, 88}, {-17.5, -18}, {-56.5, -56},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(RoundHalfToEven(row.value), row.rounded) << row.value;
    }
}

// Design widths: the button 85, the selector 154.
TEST(ResizeRule, ButtonRoundsBeforeTakingFiveSelectorAfter) {
    const struct {
        int width;
        int buttonLeft;
        int selectorLeft;
    } rows[] = {
        {260, 83, 48},   // (260-85)/2 = 87.5 -> 88; (260-154)/2-5 = 48
        {263, 84, 50},   // 89; 49.5 -> 50
        {261, 83, 48},   // 88 exactly; 48.5 -> 48
        {262, 83, 49},   // 88.5 -> 88; 49
        {264, 85, 50},   // 89.5 -> 90; 50
        {265, 85, 50},   // 90; 50.5 -> 50
        {252, 79, 44},   // the designed client width
        {85, -5, -40},   // the button's own width; (85-154)/2-5 = -39.5 -> -40
        {50, -23, -57},  // -17.5 -> -18; -57
        {51, -22, -56},  // -17; -56.5 -> -56
        {0, -47, -82},   // -42.5 -> -42; -82
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(ScanButtonLeft(row.width, 85), row.buttonLeft);
        EXPECT_EQ(DriveSelectorLeft(row.width, 154), row.selectorLeft);
    }
}

// The shared table's widths, as both programs read them: at the designed outer width of 260 the
// button goes to 83 and the selector to 48.
TEST(ResizeRule, PlacesTheDesignedControlsAtTheDesignedWidth) {
    const design::TUnit1Design& d = design::Unit1Design;
    EXPECT_EQ(ScanButtonLeft(260, d.BitBtn1.Control.Bounds.Width), 83);
    EXPECT_EQ(DriveSelectorLeft(260, d.DriveComboBox1.Bounds.Width), 48);
    EXPECT_EQ(DriveSelectorLeft(263, d.DriveComboBox1.Bounds.Width), 50);
}

}  // namespace
}  // namespace korvala
