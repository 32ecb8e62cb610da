#pragma once

#include <QColor>
#include <QString>
#include <string_view>

#include "design/design_types.h"

namespace korvala::components {

// The design kinds are the shared ones, which the Win32 program reads as well.
using design::clPurple;
using design::clWindowText;
using design::DesignPixelsPerInch;
using design::TAlign;
using design::TBevelCut;
using design::TBorderStyle;
using design::TBounds;
using design::TColor;
using design::TControlDesign;
using design::TFontDesign;
using design::TFormBorderStyle;
using design::TFormDesign;
using design::TPanelDesign;

inline QColor ToQColor(TColor color) {
    return QColor(color.Red, color.Green, color.Blue);
}

// The design tables' texts are UTF-8.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace korvala::components
