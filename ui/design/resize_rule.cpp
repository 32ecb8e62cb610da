#include "resize_rule.h"

#include <cmath>

namespace korvala {

// Window widths are at most 16,777,215 pixels in Qt and 32,767 in Win32, so none of this can
// overflow an int, and a double holds every half exactly.

int RoundHalfToEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

int ScanButtonLeft(int outerWidth, int buttonWidth) {
    return RoundHalfToEven((outerWidth - buttonWidth) * 0.5) - 5;
}

int DriveSelectorLeft(int outerWidth, int selectorWidth) {
    return RoundHalfToEven((outerWidth - selectorWidth) * 0.5 - 5);
}

}  // namespace korvala
