#pragma once

#include <cstdint>
#include <string_view>

// The kinds of which the two windows' design tables are made, toolkit-neutral: the Qt program and
// the Win32 program both build their windows from the same tables.
namespace korvala::design {

// The design data of the windows is given at this resolution; a program scales it to the screen.
inline constexpr int DesignPixelsPerInch = 120;

// How a control takes its place in its parent: alBottom keeps its height and takes the parent's
// full width at the bottom of what is left; alClient fills what the others leave.
enum class TAlign { alNone, alBottom, alClient };

enum class TBevelCut { bvNone, bvRaised };

enum class TBorderStyle { bsNone, bsSingle };

enum class TFormBorderStyle {
    bsSizeable,    // an ordinary frame the user can resize
    bsToolWindow,  // a small caption, a fixed size
};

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

struct TColor {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;

    bool operator==(const TColor&) const = default;
};

inline constexpr TColor clWindowText{0, 0, 0};
inline constexpr TColor clPurple{128, 0, 128};

// A font as designed: a negative Height is the height of the characters in design pixels. The
// name is UTF-8.
struct TFontDesign {
    std::string_view Name;
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    TColor Color = clWindowText;
};

// What the top row of a window's design table gives. The caption is UTF-8.
struct TFormDesign {
    // The outer position on the screen, in pixels of 1/96 inch (not design pixels): on a screen
    // scaled by two the window opens at twice these figures, at the same place in inches.
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::string_view Caption;
    TFontDesign Font;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    bool CloseButtonOnly = false;  // no minimise or maximise button
};

struct TPanelDesign {
    TBevelCut BevelOuter = TBevelCut::bvRaised;
    TBorderStyle BorderStyle = TBorderStyle::bsNone;
};

}  // namespace korvala::design
