#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

#include "control.h"

namespace korvala::components {

// A push button with a caption and a picture beside it. The picture's lower-left pixel gives its
// transparent colour: every pixel of that colour lets the button show through.
class TBitBtn : public QPushButton, public TControl {
public:
    TBitBtn(QWidget* parent, const TControlDesign& design, const QString& caption,
            const QString& glyphFile);
};

// The picture with every pixel of its lower-left pixel's colour made transparent.
QPixmap GlyphWithTransparentColour(const QString& file);

// The picture of `file` made so, and its drawing at twice the size from the file named with "@2x"
// before the extension, where there is one, for screens of two device pixels to the pixel.
QIcon GlyphIcon(const QString& file);

}  // namespace korvala::components
