#pragma once

#include <QColor>
#include <QString>

namespace korvala::components {

// The design data of the windows is given at this resolution; forms scale it to the screen.
inline constexpr int DesignPixelsPerInch = 120;

// How a control takes its place in its parent: alBottom keeps its height and takes the parent's
// full width at the bottom of what is left; alClient fills what the others leave.
enum class TAlign { alNone, alBottom, alClient };

enum class TBevelCut { bvNone, bvRaised };

enum class TBorderStyle { bsNone, bsSingle };

// A control's place in its parent's client area, in design pixels.
struct TBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// What every row of a window's design table gives for a control.
struct TControlDesign {
    TBounds Bounds;
    TAlign Align = TAlign::alNone;
    int TabOrder = 0;
};

inline const QColor clWindowText = QColor(0, 0, 0);
inline const QColor clPurple = QColor(128, 0, 128);

// A font as designed: a negative Height is the height of the characters in design pixels.
struct TFontDesign {
    QString Name;
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    QColor Color = clWindowText;
};

}  // namespace korvala::components
