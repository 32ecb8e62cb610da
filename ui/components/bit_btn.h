#pragma once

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

}  // namespace korvala::components
