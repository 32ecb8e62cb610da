#pragma once

#include <QFont>
#include <QRect>

#include "design.h"

namespace korvala::components {

// Converts design pixels (120 per inch) to the screen's logical pixels.
class DesignScale {
public:
    explicit DesignScale(int screenPixelsPerInch) : screenPixelsPerInch_(screenPixelsPerInch) {}

    // The scale of the primary screen.
    static DesignScale OfPrimaryScreen();

    int ScreenPixelsPerInch() const { return screenPixelsPerInch_; }

    // value × screen / design, rounded to the nearest integer with halves away from zero.
    int Scale(int value) const;

    // Scales the edges rather than the sizes, so that controls that touch in the design still
    // touch after scaling.
    QRect Scale(const TBounds& bounds) const;

    QFont Scale(const TFontDesign& font) const;

private:
    int screenPixelsPerInch_;
};

}  // namespace korvala::components
