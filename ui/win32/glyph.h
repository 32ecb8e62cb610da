#pragma once

#include <windows.h>

#include "screen.h"

namespace korvala::win32 {

// A button's picture: a bitmap whose lower-left pixel gives its transparent colour, so that every
// pixel of that colour lets the button show through. Drawn pixel for pixel, not scaled: a screen
// of twice 96 pixels per inch or more gets the picture's drawing at twice the size, the resource
// of the same name with "_2X" after it, as the Linux program takes the "@2x" file.
class TGlyph {
public:
    // The bitmap resource of that name in `module`, the program by default, for a screen of
    // `screenPixelsPerInch`; the 1x drawing when there is no 2x one, an empty glyph when there is
    // neither.
    TGlyph(const wchar_t* resourceName, int screenPixelsPerInch,
           HINSTANCE module = GetModuleHandleW(nullptr));

    bool Empty() const { return bitmap_ == nullptr; }
    int Width() const { return size_.cx; }
    int Height() const { return size_.cy; }
    COLORREF TransparentColour() const { return transparent_; }

    // Draws the picture with its upper-left corner at x, y.
    void Draw(HDC dc, int x, int y) const;

private:
    UniqueBitmap bitmap_;
    SIZE size_{0, 0};
    COLORREF transparent_ = CLR_INVALID;
};

}  // namespace korvala::win32
