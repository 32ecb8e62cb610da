#pragma once

#include <string_view>

#include "design_types.h"

namespace korvala::design {

struct TPanelRow {
    TControlDesign Control;
    TPanelDesign Panel;
};

struct TBitBtnRow {
    TControlDesign Control;
    std::string_view Caption;
};

struct TDirectoryListBoxRow {
    TControlDesign Control;
    int ItemHeight = 0;
};

// The main window as designed, at 120 pixels per inch; positions are relative to the parent's
// client area. Parents: Panel1 on the form; Panel2 and Panel3 on Panel1; BitBtn1 on Panel2;
// Panel4 and Panel5 on Panel3; DriveComboBox1 on Panel4; DirectoryListBox1 on Panel5. The outer
// size of the form is 260 x 352 with the frame of the designer's system.
struct TUnit1Design {
    TFormDesign Form1;
    TPanelRow Panel1;
    TPanelRow Panel2;
    TBitBtnRow BitBtn1;
    TPanelRow Panel3;
    TPanelRow Panel4;
    TControlDesign DriveComboBox1;
    TPanelRow Panel5;
    TDirectoryListBoxRow DirectoryListBox1;
};

// clang-format off
inline constexpr TUnit1Design Unit1Design{
    .Form1 = {.Left = 275, .Top = 59, .ClientWidth = 252, .ClientHeight = 320, .Caption = "Korvala",
              .Font = {.Name = "MS Sans Serif", .Height = -14}},
    .Panel1 = {.Control = {.Bounds = {0, 0, 252, 320}, .Align = TAlign::alClient, .TabOrder = 0},
               .Panel = {.BevelOuter = TBevelCut::bvRaised}},
    .Panel2 = {.Control = {.Bounds = {1, 268, 250, 51}, .Align = TAlign::alBottom, .TabOrder = 0},
               .Panel = {.BorderStyle = TBorderStyle::bsSingle}},
    .BitBtn1 = {.Control = {.Bounds = {80, 7, 85, 31}, .TabOrder = 0}, .Caption = "Scan"},
    .Panel3 = {.Control = {.Bounds = {1, 1, 250, 267}, .Align = TAlign::alClient, .TabOrder = 1},
               .Panel = {.BevelOuter = TBevelCut::bvNone}},
    .Panel4 = {.Control = {.Bounds = {0, 217, 250, 50}, .Align = TAlign::alBottom, .TabOrder = 0},
               .Panel = {.BevelOuter = TBevelCut::bvNone}},
    .DriveComboBox1 = {.Bounds = {47, 12, 154, 22}, .TabOrder = 0},
    .Panel5 = {.Control = {.Bounds = {0, 0, 250, 217}, .Align = TAlign::alClient, .TabOrder = 1},
               .Panel = {.BevelOuter = TBevelCut::bvNone}},
    .DirectoryListBox1 = {.Control = {.Bounds = {0, 0, 250, 217}, .Align = TAlign::alClient,
                                      .TabOrder = 0},
                          .ItemHeight = 16},
};
// clang-format on

}  // namespace korvala::design
