/*
 * Builds the results window around one memo and refills that memo at each showing from the global
 * scan totals and the main window's directory. Form1 must therefore exist before this window is
 * shown.
 */
#include "unit2.h"

#include "components/application.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "design/unit2_design.h"
#include "unit1.h"

namespace korvala {

using namespace components;

TForm2* Form2 = nullptr;

// The design data is the shared table, at 120 pixels per inch.
TForm2::TForm2() : TForm(design::Unit2Design.Form2) {
    Memo1 = new TMemo(this, design::Unit2Design.Memo1.Control, design::Unit2Design.Memo1.Font);
    Memo1->setAccessibleName(QStringLiteral("Scan results"));
    OnShow = [this] { FormShow(); };
    Loaded();
}

void TForm2::FormShow() {
    // Cleared first, or the lines of an earlier showing would stay above the new ones.
    Memo1->ClearLines();
    const auto lines =
        ResultLines(ScanTotals.FolderCount, ScanTotals.FileCount, ScanTotals.FileBytes,
                    Form1->DirectoryListBox1->Directory(), Application->NumberSeparators);
    for (const std::string& line : lines) {
        Memo1->AddLine(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
    }
}

}  // namespace korvala
