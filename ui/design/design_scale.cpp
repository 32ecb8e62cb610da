/*
 * Turns design pixels into screen pixels, sending edges and font heights through one rounding
 * function, so that equal design coordinates land on the same screen pixel.
 */
#include "design_scale.h"

#include <algorithm>
#include <cstdlib>

namespace korvala::design {

int ScaleDesignPixels(int value, int screenPixelsPerInch) {
    const long long product = static_cast<long long>(value) * screenPixelsPerInch;
    // Adding half the divisor makes the truncating division round: 1 at 180 per inch gives (360 +
    // 120) / 240 = 2.
    const long long magnitude =
        (2 * std::llabs(product) + DesignPixelsPerInch) / (2LL * DesignPixelsPerInch);
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

TBounds ScaleBounds(const TBounds& bounds, int screenPixelsPerInch) {
    const int left = ScaleDesignPixels(bounds.Left, screenPixelsPerInch);
    const int top = ScaleDesignPixels(bounds.Top, screenPixelsPerInch);
    // At 96 per inch, top 1 and height 267 give 214 - 1 = 213; the height scaled alone would be
    // 214, overlapping a neighbour at 268.
    return {left, top, ScaleDesignPixels(bounds.Left + bounds.Width, screenPixelsPerInch) - left,
            ScaleDesignPixels(bounds.Top + bounds.Height, screenPixelsPerInch) - top};
}

int ScaleFontHeight(const TFontDesign& font, int screenPixelsPerInch) {
    return std::max(1, ScaleDesignPixels(std::abs(font.Height), screenPixelsPerInch));
}

}  // namespace korvala::design
