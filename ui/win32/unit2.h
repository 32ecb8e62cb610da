#pragma once

#include "form.h"
#include "memo.h"

namespace korvala::win32 {

// The results window: four centred lines about the last scan that ended normally.
class TForm2 : public TForm {
public:
    TForm2();

    TMemo* Memo1;

    // Fills the memo afresh from the scan's statistics and the main window's directory, which
    // is the scan's root: no message is handled between the end of the scan and this.
    void FormShow();
};

extern TForm2* Form2;

}  // namespace korvala::win32
