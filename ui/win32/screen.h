#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "design/design_types.h"

namespace korvala::win32 {

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;

// The screen's logical resolution. The manifest declares the program aware of it, so this is the
// real figure (96 at 100 %, 120 at 125 %, ...) and the design is scaled to it, not the whole
// window stretched by the system afterwards.
int ScreenPixelsPerInch();

// A designed font at that resolution: its character height scaled, its name, weight and slant.
UniqueFont CreateDesignFont(const design::TFontDesign& font, int screenPixelsPerInch);

inline COLORREF ToColorRef(design::TColor color) {
    return RGB(color.Red, color.Green, color.Blue);
}

}  // namespace korvala::win32
