#pragma once

#include <functional>
#include <string>

#include "control.h"
#include "glyph.h"

namespace korvala::win32 {

// Where a bit button draws its picture, its caption and its focus rectangle.
struct TBitBtnFace {
    RECT Glyph;
    RECT Text;
    // Just inside the frame, as the system's buttons draw it, and wide of the picture and the
    // caption wherever they reach further: drawn across them, it would invert their pixels.
    RECT Focus;
};

// The face of a button whose whole rectangle is `item`, holding a picture of `glyph` (none when
// its size is 0) and a caption of `text` side by side, the two centred together and moved down
// and right by a pixel while the button is pushed.
TBitBtnFace BitBtnFace(const RECT& item, SIZE glyph, SIZE text, int screenPixelsPerInch,
                       bool pushed);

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
