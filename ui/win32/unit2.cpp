/*
 * Fills a memo with the last scan's result lines whenever the form's show event fires. The counts
 * come from ScanTotals but the directory from Form1's list, so Form1 must exist before this window
 * is shown.
 */
#include "unit2.h"

#include "application.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "design/unit2_design.h"
#include "unit1.h"
#include "wide_text.h"

namespace korvala::win32 {

TForm2* Form2 = nullptr;

// The design data is the shared table, at 120 pixels per inch.
TForm2::TForm2() : TForm(design::Unit2Design.Form2) {
    Memo1 = Add<TMemo>(design::Unit2Design.Memo1.Control, design::Unit2Design.Memo1.Font);
    OnShow = [this] { FormShow(); };
    Loaded();
}

void TForm2::FormShow() {
    const auto lines =
        ResultLines(ScanTotals.FolderCount, ScanTotals.FileCount, ScanTotals.FileBytes,
                    Form1->DirectoryListBox1->Directory(), Application->NumberSeparators);
    std::vector<std::wstring> wide;
    // The lines are UTF-8, while the memo takes wide strings.
    for (const std::string& line : lines) {
        wide.push_back(Widen(line));
    }
    Memo1->SetLines(wide);
}

}  // namespace korvala::win32
