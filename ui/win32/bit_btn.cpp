#include "bit_btn.h"

#include "form.h"

namespace korvala::win32 {

namespace {

// Between the picture and the caption.
constexpr int Spacing = 4;

}  // namespace

TBitBtn::TBitBtn(TWinControl& parent, const design::TControlDesign& design,
                 const std::wstring& caption, const wchar_t* glyphResource)
    : TControl(parent, design), caption_(caption), glyph_(glyphResource) {
    CreateChild(0, L"BUTTON", caption_.c_str(), BS_OWNERDRAW | WS_TABSTOP);
}

LRESULT TBitBtn::Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (OnClick) {
            OnClick();
        }
        return 0;
    }
    if (message == WM_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    handled = false;
    return 0;
}

void TBitBtn::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT frame = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    HGDIOBJ previousFont = SelectObject(dc, Form().FontHandle());
    SIZE text{0, 0};
    GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text);
    const int shift = pushed ? 1 : 0;
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    const int glyphWidth = glyph_.Empty() ? 0 : glyph_.Width() + Spacing;
    int x = item.rcItem.left + (width - glyphWidth - text.cx) / 2 + shift;
    if (!glyph_.Empty()) {
        glyph_.Draw(dc, x, item.rcItem.top + (height - glyph_.Height()) / 2 + shift);
        x += glyphWidth;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, x, item.rcItem.top + (height - text.cy) / 2 + shift, caption_.c_str(),
             static_cast<int>(caption_.size()));
    SelectObject(dc, previousFont);

    if ((item.itemState & ODS_FOCUS) != 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace korvala::win32
