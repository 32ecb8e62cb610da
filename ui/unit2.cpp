#include "unit2.h"

#include "components/application.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "unit1.h"

namespace korvala {

using namespace components;

TForm2* Form2 = nullptr;

// The design data, at 120 pixels per inch.
TForm2::TForm2()
    : TForm({.Left = 248,
             .Top = 144,
             .ClientWidth = 332,
             .ClientHeight = 119,
             .Caption = QStringLiteral(" Scan Tree Results "),
             .Font = {.Name = QStringLiteral("MS Sans Serif"), .Height = -14},
             .BorderStyle = TFormBorderStyle::bsToolWindow,
             .CloseButtonOnly = true}) {
    // clang-format off
    Memo1 = new TMemo(this, {.Bounds = {0, 0, 332, 119}, .Align = TAlign::alClient, .TabOrder = 0},
                      {.Name = QStringLiteral("Arial"), .Height = -17, .Bold = true, .Italic = true, .Color = clPurple});
    // clang-format on
    Memo1->setAccessibleName(QStringLiteral("Scan results"));
    OnShow = [this] { FormShow(); };
    Loaded();
}

void TForm2::FormShow() {
    Memo1->ClearLines();
    const auto lines =
        ResultLines(ScanTotals.FolderCount, ScanTotals.FileCount, ScanTotals.FileBytes,
                    Form1->DirectoryListBox1->Directory(), Application->NumberSeparators);
    for (const std::string& line : lines) {
        Memo1->AddLine(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
    }
}

}  // namespace korvala
