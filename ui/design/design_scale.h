#pragma once

#include "design_types.h"

namespace korvala::design {

// Design pixels (120 per inch) on a screen of `screenPixelsPerInch`: value × screen / design,
// rounded to the nearest integer with halves away from zero. Computed in 64 bits, so no window
// coordinate overflows on the way.
int ScaleDesignPixels(int value, int screenPixelsPerInch);

// Scales the edges rather than the sizes, so that controls that touch in the design still touch
// after scaling.
TBounds ScaleBounds(const TBounds& bounds, int screenPixelsPerInch);

// The pixel height of a designed font's characters on that screen, at least 1.
int ScaleFontHeight(const TFontDesign& font, int screenPixelsPerInch);

}  // namespace korvala::design
