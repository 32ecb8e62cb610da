#include "glyph.h"

namespace korvala::win32 {

TGlyph::TGlyph(const wchar_t* resourceName, HINSTANCE module)
    : bitmap_(static_cast<HBITMAP>(
          LoadImageW(module, resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
    if (bitmap_ == nullptr) {
        return;
    }
    BITMAP info;
    GetObjectW(bitmap_.get(), sizeof info, &info);
    size_ = {info.bmWidth, info.bmHeight};
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap_.get());
    transparent_ = GetPixel(memory, 0, size_.cy - 1);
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
