#pragma once

namespace korvala {

// Where the main window's resize handler puts its Scan button and its drive selector, for a
// window `outerWidth` wide with its frame. The 5 comes off after rounding for the button but
// before rounding for the selector, which tells on exact halves: with 260 and a button 85 wide
// the button goes to 83 (87.5 rounds to 88), with 263 and a selector 154 wide the selector goes
// to 50 (49.5 rounds to 50). The lefts may be negative in a narrow window.
int ScanButtonLeft(int outerWidth, int buttonWidth);
int DriveSelectorLeft(int outerWidth, int selectorWidth);

// The nearest integer, an exact half going to the even one (std::nearbyint in the default
// rounding mode, which nothing in the program changes).
int RoundHalfToEven(double value);

}  // namespace korvala
