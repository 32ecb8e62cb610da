/*
 * Reads the screen's vertical pixels per inch and makes GDI fonts whose height is scaled to a
 * given figure.
 */
#include "screen.h"

#include "design/design_scale.h"
#include "wide_text.h"

namespace korvala::win32 {

int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    // Without a device context, or with a figure of zero, the answer is 96, so callers get a
    // positive number to scale by.
    return pixelsPerInch > 0 ? pixelsPerInch : USER_DEFAULT_SCREEN_DPI;
}

// The returned pointer owns the font and deletes it; it is empty if CreateFontW fails.
UniqueFont CreateDesignFont(const design::TFontDesign& font, int screenPixelsPerInch) {
    const std::wstring name = Widen(font.Name);
    // A negative height asks for that character height, without the internal leading.
    return UniqueFont(CreateFontW(-design::ScaleFontHeight(font, screenPixelsPerInch), 0, 0, 0,
                                  font.Bold ? FW_BOLD : FW_NORMAL, font.Italic ? TRUE : FALSE,
                                  FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                  name.c_str()));
}

}  // namespace korvala::win32
