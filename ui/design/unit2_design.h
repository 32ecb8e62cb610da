#pragma once

#include "design_types.h"

namespace korvala::design {

struct TMemoRow {
    TControlDesign Control;
    TFontDesign Font;  // the memo's own, not the form's
};

// The results window as designed, at 120 pixels per inch.
struct TUnit2Design {
    TFormDesign Form2;
    TMemoRow Memo1;
};

// clang-format off
inline constexpr TUnit2Design Unit2Design{
    .Form2 = {.Left = 248, .Top = 144, .ClientWidth = 332, .ClientHeight = 119,
              .Caption = " Scan Tree Results ", .Font = {.Name = "MS Sans Serif", .Height = -14},
              .BorderStyle = TFormBorderStyle::bsToolWindow, .CloseButtonOnly = true},
    .Memo1 = {.Control = {.Bounds = {0, 0, 332, 119}, .Align = TAlign::alClient, .TabOrder = 0},
              .Font = {.Name = "Arial", .Height = -17, .Bold = true, .Italic = true, .Color = clPurple}},
};
// clang-format on

}  // namespace korvala::design
