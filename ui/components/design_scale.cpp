#include "design_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdlib>

namespace korvala::components {

DesignScale DesignScale::OfPrimaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int pixelsPerInch =
        screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    return DesignScale(pixelsPerInch > 0 ? pixelsPerInch : 96);
}

int DesignScale::Scale(int value) const {
    // In 64 bits so that no window coordinate can overflow on the way.
    const long long product = static_cast<long long>(value) * screenPixelsPerInch_;
    const long long magnitude =
        (2 * std::llabs(product) + DesignPixelsPerInch) / (2 * DesignPixelsPerInch);
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

QRect DesignScale::Scale(const TBounds& bounds) const {
    const int left = Scale(bounds.Left);
    const int top = Scale(bounds.Top);
    return QRect(left, top, Scale(bounds.Left + bounds.Width) - left,
                 Scale(bounds.Top + bounds.Height) - top);
}

QFont DesignScale::Scale(const TFontDesign& font) const {
    QFont result(font.Name);
    result.setPixelSize(std::max(1, Scale(std::abs(font.Height))));
    result.setBold(font.Bold);
    result.setItalic(font.Italic);
    return result;
}

}  // namespace korvala::components
