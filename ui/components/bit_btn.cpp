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

QIcon GlyphIcon(const QString& file) {
    QIcon icon(GlyphWithTransparentColour(file));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString doubleFile = file.left(dot) + QStringLiteral("@2x") + file.mid(dot);
    QPixmap doubleGlyph = GlyphWithTransparentColour(doubleFile);
    if (!doubleGlyph.isNull()) {
        doubleGlyph.setDevicePixelRatio(2);
        icon.addPixmap(doubleGlyph);
    }
    return icon;
}

TBitBtn::TBitBtn(QWidget* parent, const TControlDesign& design, const QString& caption,
                 const QString& glyphFile)
    : QPushButton(caption, parent), TControl(*this, design) {
    // Enter presses the button that has the focus, as Space does.
    setAutoDefault(true);
    setIcon(GlyphIcon(glyphFile));
    // Pictures are drawn pixel for pixel; they are not scaled with the design. On a screen of two
    // device pixels to the pixel the icon gives the picture drawn at twice the size.
    setIconSize(GlyphWithTransparentColour(glyphFile).size());
}

}  // namespace korvala::components
