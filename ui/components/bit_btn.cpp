#include "bit_btn.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>

namespace korvala::components {

QPixmap GlyphWithTransparentColour(const QString& file) {
    const QImage picture(file);
    if (picture.isNull()) {
        return {};
    }
    QPixmap glyph = QPixmap::fromImage(picture);
    const QColor transparent = picture.pixelColor(0, picture.height() - 1);
    glyph.setMask(glyph.createMaskFromColor(transparent, Qt::MaskInColor));
    return glyph;
}

TBitBtn::TBitBtn(QWidget* parent, const TControlDesign& design, const QString& caption,
                 const QString& glyphFile)
    : QPushButton(caption, parent), TControl(*this, design) {
    // Enter presses the button that has the focus, as Space does.
    setAutoDefault(true);
    const QPixmap glyph = GlyphWithTransparentColour(glyphFile);
    setIcon(QIcon(glyph));
    // Pictures are drawn pixel for pixel; they are not scaled with the design.
    setIconSize(glyph.size());
}

}  // namespace korvala::components
