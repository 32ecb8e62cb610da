#pragma once

#include <cstdint>

namespace korvala {

// A colour of the screen, 8 bits a channel, as both toolkits give their palettes' colours.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// The contrast ratio of two colours, from 1 to 21, as the web's accessibility guidelines define
// it from their relative luminance.
double ContrastRatio(Rgb a, Rgb b);

// The colour of a size bar drawn behind a line's text: the line's background moved toward
// `accent` (the palette's highlight, or for a selected line its base colour) as far as keeps the
// text at a contrast of 4.5 (or, in a palette whose own contrast is lower, at that), up to 40%.
// So it shows in every palette, high-contrast ones included, and the text stays as readable.
Rgb BarColour(Rgb background, Rgb text, Rgb accent);

// How much of `width` a bar for `bytes` takes beside the largest of its siblings: none for a line
// without a size (negative bytes) or when the largest is 0, at least one pixel for any bytes.
int BarWidth(std::int64_t bytes, std::int64_t largest, int width);

}  // namespace korvala
