#pragma once

#include "components/bit_btn.h"
#include "components/directory_list_box.h"
#include "components/drive_combo_box.h"
#include "components/form.h"
#include "components/panel.h"

namespace korvala {

// The main window: the directory list above the drive selector, and the Scan button at the
// bottom. A scan shows its progress in the window's caption, then the results window.
class TForm1 : public components::TForm {
public:
    TForm1();

    components::TPanel* Panel1;
    components::TPanel* Panel2;
    components::TBitBtn* BitBtn1;
    components::TPanel* Panel3;
    components::TPanel* Panel4;
    components::TDriveComboBox* DriveComboBox1;
    components::TPanel* Panel5;
    components::TDirectoryListBox* DirectoryListBox1;

    // Scans the directory list's directory with the progress lines in the caption, one a display
    // frame at most, then shows the results window; the caption is the last line by then. An
    // error leaves the caption at the last line too and goes to the error report; the results
    // window is not shown then.
    void BitBtn1Click();

    // Threads a scan walks on: 0, the default, is one per online processor; 1 the one-thread
    // walk, whose progress line for every entry the caption is offered. The command line sets it.
    unsigned Jobs = 0;

    // Keeps the Scan button and the drive selector centred in their strips.
    void FormResize();
};

extern TForm1* Form1;

}  // namespace korvala
