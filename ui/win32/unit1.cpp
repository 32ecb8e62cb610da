/*
 * Builds the main window's control tree from the design table, wires its events and runs the scan
 * behind the button. A click scans the list's directory in the handler itself, then opens Form2
 * modally. The sizes are gathered in an object local to the scan and reach the list only after the
 * walk has returned.
 */
#include "unit1.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "application.h"
#include "core/directory_sizes.h"
#include "core/scan.h"
#include "design/resize_rule.h"
#include "design/unit1_design.h"
#include "paced_caption.h"
#include "unit2.h"
#include "wide_text.h"

namespace korvala::win32 {

TForm1* Form1 = nullptr;

// The design data is the shared table, at 120 pixels per inch.
TForm1::TForm1() : TForm(design::Unit1Design.Form1) {
    const design::TUnit1Design& d = design::Unit1Design;
    Panel1 = Add<TPanel>(d.Panel1.Control, d.Panel1.Panel);
    Panel2 = Panel1->Add<TPanel>(d.Panel2.Control, d.Panel2.Panel);
    BitBtn1 = Panel2->Add<TBitBtn>(d.BitBtn1.Control, Widen(d.BitBtn1.Caption), L"TORCH");
    Panel3 = Panel1->Add<TPanel>(d.Panel3.Control, d.Panel3.Panel);
    Panel4 = Panel3->Add<TPanel>(d.Panel4.Control, d.Panel4.Panel);
    DriveComboBox1 = Panel4->Add<TDriveComboBox>(d.DriveComboBox1);
    Panel5 = Panel3->Add<TPanel>(d.Panel5.Control, d.Panel5.Panel);
    DirectoryListBox1 =
        Panel5->Add<TDirectoryListBox>(d.DirectoryListBox1.Control, d.DirectoryListBox1.ItemHeight);
    // The link runs both ways: the selector holds the list, and the list's changes call back into
    // the selector.
    DriveComboBox1->SetDirList(DirectoryListBox1);
    DirectoryListBox1->OnChange = [this] { DriveComboBox1->FollowDirList(); };
    BitBtn1->OnClick = [this] { BitBtn1Click(); };
    // FormResize dereferences the button and the selector, so both must exist before this is set.
    OnResize = [this] { FormResize(); };
    Loaded();
}

void TForm1::BitBtn1Click() {
    ScanDirectory();
    Form2->ShowModal();
}

void TForm1::ScanDirectory() {
    // A scan that fails leaves no sizes: the last scan's would belong to another tree by then.
    DirectoryListBox1->SetSizes(nullptr);
    auto sizes = std::make_unique<DirectorySizes>();
    {
        // The inner block ends the caption's life with the walk, so its last line shows before the
        // list gets its sizes.
        PacedCaption caption(*this);
        RunScan(
            DirectoryListBox1->Directory(),
            [&caption](std::string_view line) { caption.Set(line); }, Application->NumberSeparators,
            ScanOptions{.jobs = Jobs, .progressInterval = DisplayFrame, .entries = sizes.get()});
    }
    // Otherwise the list keeps the null set above.
    if (sizes->Whole()) {
        DirectoryListBox1->SetSizes(
            std::make_shared<ScanSizes>(std::move(sizes), std::chrono::system_clock::now()));
    }
}

void TForm1::FormResize() {
    BitBtn1->SetLeft(ScanButtonLeft(OuterWidth(), BitBtn1->Width()));
    DriveComboBox1->SetLeft(DriveSelectorLeft(OuterWidth(), DriveComboBox1->Width()));
}

}  // namespace korvala::win32
