/*
 * Builds the main window from the shared design table and runs a scan from its button. The scan
 * fills a fresh set of sizes while its progress lines go to the caption; the directory list then
 * gets the sizes if they are whole, and the results window opens modally. Resizing only moves the
 * button and the drive selector sideways.
 */
#include "unit1.h"

#include <chrono>
#include <memory>
#include <string_view>
#include <utility>

#include "components/application.h"
#include "components/paced_caption.h"
#include "core/directory_sizes.h"
#include "core/scan.h"
#include "design/resize_rule.h"
#include "design/unit1_design.h"
#include "unit2.h"

namespace korvala {

using namespace components;

TForm1* Form1 = nullptr;

// The design data is the shared table, at 120 pixels per inch.
TForm1::TForm1() : TForm(design::Unit1Design.Form1) {
    const design::TUnit1Design& d = design::Unit1Design;
    // Each panel is made before the controls on it, whose constructors take it as their parent.
    Panel1 = new TPanel(this, d.Panel1.Control, d.Panel1.Panel);
    Panel2 = new TPanel(Panel1, d.Panel2.Control, d.Panel2.Panel);
    BitBtn1 = new TBitBtn(Panel2, d.BitBtn1.Control, ToQString(d.BitBtn1.Caption),
                          QStringLiteral(":/korvala/pictures/torch.xpm"));
    Panel3 = new TPanel(Panel1, d.Panel3.Control, d.Panel3.Panel);
    Panel4 = new TPanel(Panel3, d.Panel4.Control, d.Panel4.Panel);
    DriveComboBox1 = new TDriveComboBox(Panel4, d.DriveComboBox1);
    Panel5 = new TPanel(Panel3, d.Panel5.Control, d.Panel5.Panel);
    DirectoryListBox1 =
        new TDirectoryListBox(Panel5, d.DirectoryListBox1.Control, d.DirectoryListBox1.ItemHeight);
    BitBtn1->setAccessibleName(QStringLiteral("Scan"));
    DriveComboBox1->setAccessibleName(QStringLiteral("Drive"));
    DirectoryListBox1->setAccessibleName(QStringLiteral("Directory"));
    DriveComboBox1->SetDirList(DirectoryListBox1);
    connect(BitBtn1, &TBitBtn::clicked, this, &TForm1::BitBtn1Click);
    // Set once the button and the drive selector exist, as FormResize uses both.
    OnResize = [this] { FormResize(); };
    Loaded();
}

void TForm1::BitBtn1Click() {
    // A scan that fails leaves no sizes: the last scan's would belong to another tree by then.
    DirectoryListBox1->SetSizes(nullptr);
    auto sizes = std::make_unique<DirectorySizes>();
    {
        // The progress callback refers to this object, so it has to outlive the scan; the block
        // then ends it before the results window opens.
        PacedCaption caption(*this);
        RunScan(
            DirectoryListBox1->Directory(),
            [&caption](std::string_view line) { caption.Set(line); }, Application->NumberSeparators,
            ScanOptions{.jobs = Jobs, .progressInterval = DisplayFrame, .entries = sizes.get()});
    }
    // Sizes that are not whole are dropped and the list stays without any, as cleared above; the
    // results window opens all the same.
    if (sizes->Whole()) {
        DirectoryListBox1->SetSizes(
            std::make_shared<ScanSizes>(std::move(sizes), std::chrono::system_clock::now()));
    }
    Form2->ShowModal();
}

void TForm1::FormResize() {
    BitBtn1->SetLeft(ScanButtonLeft(OuterWidth(), BitBtn1->Width()));
    DriveComboBox1->SetLeft(DriveSelectorLeft(OuterWidth(), DriveComboBox1->Width()));
}

}  // namespace korvala
