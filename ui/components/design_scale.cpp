/*
 * Finds the primary screen's resolution and applies it to lengths, bounds and fonts, leaving the
 * arithmetic to the shared design functions and wrapping the results in Qt types.
 */
#include "design_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "design/design_scale.h"

namespace korvala::components {

DesignScale DesignScale::OfPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt reports a fraction, so 95.6 counts as 96; without a screen 96 is assumed.
    const int pixelsPerInch =
        screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    return DesignScale(pixelsPerInch > 0 ? pixelsPerInch : 96);
}

int DesignScale::Scale(int value) const {
    return design::ScaleDesignPixels(value, screenPixelsPerInch_);
}

QRect DesignScale::Scale(const TBounds& bounds) const {
    const TBounds scaled = design::ScaleBounds(bounds, screenPixelsPerInch_);
    return QRect(scaled.Left, scaled.Top, scaled.Width, scaled.Height);
}

QFont DesignScale::Scale(const TFontDesign& font) const {
    QFont result(ToQString(font.Name));
    // Set in pixels, since a point size would make Qt apply the screen's resolution again.
    result.setPixelSize(design::ScaleFontHeight(font, screenPixelsPerInch_));
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    return result;
}

}  // namespace korvala::components
