#pragma once

#include <string>
#include <vector>

#include "control.h"
#include "screen.h"

namespace korvala::win32 {

// Read-only lines of text in a font and colour of their own, each centred and wrapped at the
// memo's width, with no scroll bars. The text can be selected and copied, not changed.
class TMemo : public TControl {
public:
    TMemo(TWinControl& parent, const design::TControlDesign& design,
          const design::TFontDesign& font);

    void SetLines(const std::vector<std::wstring>& lines);
    // The text as the edit control holds it, lines ending in CR LF.
    std::wstring Text() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    UniqueFont font_;
    COLORREF colour_;
};

}  // namespace korvala::win32
