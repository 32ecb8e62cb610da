#pragma once

#include "components/form.h"
#include "components/memo.h"

namespace korvala {

// The results window: four centred lines about the last scan that ended normally.
class TForm2 : public components::TForm {
public:
    TForm2();

    components::TMemo* Memo1;

    // Fills the memo afresh from the scan's statistics and the main window's directory, which
    // is the scan's root: no event runs between the end of the scan and this.
    void FormShow();
};

extern TForm2* Form2;

}  // namespace korvala
