#include "unit1.h"

#include <string_view>

#include "components/application.h"
#include "components/live_caption.h"
#include "core/scan.h"
#include "resize_rule.h"
#include "unit2.h"

namespace korvala {

using namespace components;

TForm1* Form1 = nullptr;

// The design data, at 120 pixels per inch; positions are relative to the parent's client area.
TForm1::TForm1()
    : TForm({.Left = 275,
             .Top = 59,
             .ClientWidth = 252,
             .ClientHeight = 320,
             .Caption = QStringLiteral("Korvala"),
             .Font = {.Name = QStringLiteral("MS Sans Serif"), .Height = -14}}) {
    // clang-format off
    Panel1 = new TPanel(this, {.Bounds = {0, 0, 252, 320}, .Align = TAlign::alClient, .TabOrder = 0});
    Panel2 = new TPanel(Panel1, {.Bounds = {1, 268, 250, 51}, .Align = TAlign::alBottom, .TabOrder = 0},
                        {.BorderStyle = TBorderStyle::bsSingle});
    BitBtn1 = new TBitBtn(Panel2, {.Bounds = {80, 7, 85, 31}, .TabOrder = 0},
                          QStringLiteral("Scan"), QStringLiteral(":/korvala/pictures/torch.xpm"));
    Panel3 = new TPanel(Panel1, {.Bounds = {1, 1, 250, 267}, .Align = TAlign::alClient, .TabOrder = 1},
                        {.BevelOuter = TBevelCut::bvNone});
    Panel4 = new TPanel(Panel3, {.Bounds = {0, 217, 250, 50}, .Align = TAlign::alBottom, .TabOrder = 0},
                        {.BevelOuter = TBevelCut::bvNone});
    DriveComboBox1 = new TDriveComboBox(Panel4, {.Bounds = {47, 12, 154, 22}, .TabOrder = 0});
    Panel5 = new TPanel(Panel3, {.Bounds = {0, 0, 250, 217}, .Align = TAlign::alClient, .TabOrder = 1},
                        {.BevelOuter = TBevelCut::bvNone});
    DirectoryListBox1 = new TDirectoryListBox(Panel5, {.Bounds = {0, 0, 250, 217}, .Align = TAlign::alClient, .TabOrder = 0},
                                              /*itemHeight=*/16);
    // clang-format on
    BitBtn1->setAccessibleName(QStringLiteral("Scan"));
    DriveComboBox1->setAccessibleName(QStringLiteral("Drive"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("Directory"));
    DriveComboBox1->SetDirList(DirectoryListBox1);
    connect(BitBtn1, &TBitBtn::clicked, this, &TForm1::BitBtn1Click);
    OnResize = [this] { FormResize(); };
    Loaded();
}

void TForm1::BitBtn1Click() {
    {
        LiveCaption caption(*this);
        RunScan(
            DirectoryListBox1->Directory(),
            [&caption](std::string_view line) { caption.Set(line); },
            Application->NumberSeparators);
    }
    Form2->ShowModal();
}

void TForm1::FormResize() {
    BitBtn1->SetLeft(ScanButtonLeft(OuterWidth(), BitBtn1->Width()));
    DriveComboBox1->SetLeft(DriveSelectorLeft(OuterWidth(), DriveComboBox1->Width()));
}

}  // namespace korvala
