#include "bar_colour.h"

#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

double Linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(Rgb colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) +
           0.0722 * Linear(colour.blue);
}

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double share) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * share));
}

Rgb Mix(Rgb from, Rgb to, double share) {
    return {Mix(from.red, to.red, share), Mix(from.green, to.green, share),
            Mix(from.blue, to.blue, share)};
}

}  // namespace

double ContrastRatio(Rgb a, Rgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb BarColour(Rgb background, Rgb text, Rgb accent) {
    const double needed = std::min(4.5, ContrastRatio(text, background));
    // In steps of 5%, from the most that shows best to the least that still shows.
    for (int step = 8; step >= 1; --step) {
        const Rgb bar = Mix(background, accent, step * 0.05);
        if (ContrastRatio(text, bar) >= needed && bar != background) {
            return bar;
        }
    }
    // The accent would cost the text its contrast: a shade toward the other end of the scale.
    const Rgb away = Luminance(text) > Luminance(background) ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    return Mix(background, away, 0.25);
}

int BarWidth(std::int64_t bytes, std::int64_t largest, int width) {
    if (bytes < 0 || largest <= 0 || width <= 0) {
        return 0;
    }
    const auto share = static_cast<double>(bytes) / static_cast<double>(largest);
    return bytes == 0 ? 0 : std::max(1, static_cast<int>(std::lround(share * width)));
}

}  // namespace korvala
