#pragma once

#include "bit_btn.h"
#include "directory_list_box.h"
#include "drive_combo_box.h"
#include "form.h"
#include "panel.h"

namespace korvala::win32 {

// The main window: the directory list above the drive selector, and the Scan button at the
// bottom. A scan shows its progress in the window's caption, then the results window.
class TForm1 : public TForm {
public:
    TForm1();

    TPanel* Panel1;
    TPanel* Panel2;
    TBitBtn* BitBtn1;
    TPanel* Panel3;
    TPanel* Panel4;
    TDriveComboBox* DriveComboBox1;
    TPanel* Panel5;
    TDirectoryListBox* DirectoryListBox1;

    // Scans the directory list's directory, the caption following the progress line, then shows
    // the results window. An error leaves the caption at the last line and goes to the error
    // report; the results window is not shown then. No message is handled during the walk.
    void BitBtn1Click();
    // The scan of the button, without the results window: the list shows the sizes after it.
    void ScanDirectory();

    // Threads a scan walks on: 0, the default, is one per online processor; 1 the one-thread
    // walk, whose progress line for every entry the caption is offered. The command line sets it.
    unsigned Jobs = 0;

    // Keeps the Scan button and the drive selector centred in their strips.
    void FormResize();
};

extern TForm1* Form1;

}  // namespace korvala::win32
