/*
 * Loads a button's bitmap in the size that suits the screen and draws it with one colour left out.
 * The constructor settles the bitmap, its size and that colour once, and Draw only reads them;
 * when nothing could be loaded, Draw does nothing.
 */
#include "glyph.h"

#include <string>

namespace korvala::win32 {

namespace {

HBITMAP LoadBitmapResource(HINSTANCE module, const wchar_t* name) {
    return static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

HBITMAP LoadForScreen(HINSTANCE module, const wchar_t* name, int screenPixelsPerInch) {
    // The limit is 2 * 96 = 192, so a screen of 144 still takes the 1x drawing.
    if (screenPixelsPerInch >= 2 * USER_DEFAULT_SCREEN_DPI) {
        if (HBITMAP twice = LoadBitmapResource(module, (std::wstring(name) + L"_2X").c_str())) {
            return twice;
        }
    }
    return LoadBitmapResource(module, name);
}

}  // namespace

TGlyph::TGlyph(const wchar_t* resourceName, int screenPixelsPerInch, HINSTANCE module)
    : bitmap_(LoadForScreen(module, resourceName, screenPixelsPerInch)) {
    if (bitmap_ == nullptr) {
        return;
    }
    BITMAP info;
    GetObjectW(bitmap_.get(), sizeof info, &info);
    size_ = {info.bmWidth, info.bmHeight};
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap_.get());
    transparent_ = GetPixel(memory, 0, size_.cy - 1);
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // Draw to select.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

void TGlyph::Draw(HDC dc, int x, int y) const {
    if (bitmap_ == nullptr) {
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap_.get());
    TransparentBlt(dc, x, y, size_.cx, size_.cy, memory, 0, 0, size_.cx, size_.cy, transparent_);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace korvala::win32
