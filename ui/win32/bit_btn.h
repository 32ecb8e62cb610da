#pragma once

#include <functional>
#include <string>

#include "control.h"
#include "glyph.h"

namespace korvala::win32 {

// A push button with a caption and a picture beside it, the two centred together; the picture's
// lower-left pixel gives its transparent colour. Drawn by the program (owner-drawn), as the
// system's buttons cannot make a colour of a picture transparent.
class TBitBtn : public TControl {
public:
    TBitBtn(TWinControl& parent, const design::TControlDesign& design, const std::wstring& caption,
            const wchar_t* glyphResource);

    std::function<void()> OnClick;

    const TGlyph& Glyph() const { return glyph_; }

protected:
    LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void Draw(const DRAWITEMSTRUCT& item) const;

    std::wstring caption_;
    TGlyph glyph_;
};

}  // namespace korvala::win32
