/*
 * Lays out and paints an owner-drawn push button and turns its click into a callback. The
 * constructor makes a BUTTON window; what that window reports reaches Notification, which runs
 * OnClick or passes the drawing request to Draw. Draw measures the caption, has BitBtnFace work
 * out the rectangles, and paints by them. BitBtnFace itself is plain arithmetic on rectangles and
 * touches neither window nor device context.
 */
#include "bit_btn.h"

#include <algorithm>

#include "form.h"

namespace korvala::win32 {

namespace {

// Between the picture and the caption, in pixels at 96 per inch.
constexpr int Spacing = 4;
// The width of the frame DrawFrameControl draws round a push button.
constexpr int FrameWidth = 2;

}  // namespace

TBitBtnFace BitBtnFace(const RECT& item, SIZE glyph, SIZE text, int screenPixelsPerInch,
                       bool pushed) {
    const int width = item.right - item.left;
    const int height = item.bottom - item.top;
    const bool hasGlyph = glyph.cx > 0 && glyph.cy > 0;
    const int spacing =
        hasGlyph ? MulDiv(Spacing, screenPixelsPerInch, USER_DEFAULT_SCREEN_DPI) : 0;
    const int glyphWidth = hasGlyph ? glyph.cx : 0;
    // A button 100 wide with a 16 pixel picture and a 40 pixel caption at 96 per inch: (100 - 16 -
    // 4 - 40) / 2 = 20, so the picture spans 20 to 36 and the caption 40 to 80.
    const int left = item.left + (width - glyphWidth - spacing - text.cx) / 2;
    TBitBtnFace face{};
    if (hasGlyph) {
        const int top = item.top + (height - glyph.cy) / 2;
        face.Glyph = {left, top, left + glyph.cx, top + glyph.cy};
    }
    const int textLeft = left + glyphWidth + spacing;
    const int textTop = item.top + (height - text.cy) / 2;
    face.Text = {textLeft, textTop, textLeft + text.cx, textTop + text.cy};
    RECT content = face.Text;
    if (hasGlyph) {
        UnionRect(&content, &face.Glyph, &face.Text);
    }

    RECT inside = item;
    InflateRect(&inside, -FrameWidth, -FrameWidth);
    if (pushed) {
        // Down and right a pixel, where that leaves a pixel inside the frame for the focus
        // rectangle's outline: at 96 pixels per inch the torch fills the button's height.
        const int right = std::clamp(static_cast<int>(inside.right - 1 - content.right), 0, 1);
        // With the inside ending at 20, a content bottom of 18 gives 1 and moves; 19 gives 0 and
        // stays, as does content that already reaches further.
        const int down = std::clamp(static_cast<int>(inside.bottom - 1 - content.bottom), 0, 1);
        OffsetRect(&face.Glyph, right, down);
        OffsetRect(&face.Text, right, down);
        OffsetRect(&content, right, down);
    }
    // Starts a pixel inside the frame, grows to leave a pixel round the content, and is cut back
    // so that it never covers the frame.
    RECT focus = inside;
    InflateRect(&focus, -1, -1);
    InflateRect(&content, 1, 1);
    UnionRect(&focus, &focus, &content);
    IntersectRect(&face.Focus, &focus, &inside);
    return face;
}

TBitBtn::TBitBtn(TWinControl& parent, const design::TControlDesign& design,
                 const std::wstring& caption, const wchar_t* glyphResource)
    : TControl(parent, design),
      caption_(caption),
      glyph_(glyphResource, Form().ScreenPixelsPerInch()) {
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
    // The branches above leave the flag as the caller set it.
    handled = false;
    return 0;
}

void TBitBtn::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    RECT frame = item.rcItem;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

    // Selected before measuring, since the extent is that of the font in the device context; the
    // former font goes back in at the end.
    HGDIOBJ previousFont = SelectObject(dc, Form().FontHandle());
    SIZE text{0, 0};
    GetTextExtentPoint32W(dc, caption_.c_str(), static_cast<int>(caption_.size()), &text);
    const TBitBtnFace face = BitBtnFace(item.rcItem, {glyph_.Width(), glyph_.Height()}, text,
                                        Form().ScreenPixelsPerInch(), pushed);
    glyph_.Draw(dc, face.Glyph.left, face.Glyph.top);
    // Keeps TextOutW from filling a box of background colour behind the letters.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TextOutW(dc, face.Text.left, face.Text.top, caption_.c_str(),
             static_cast<int>(caption_.size()));
    SelectObject(dc, previousFont);

    // Comes last because DrawFocusRect inverts what is already painted.
    if ((item.itemState & ODS_FOCUS) != 0) {
        DrawFocusRect(dc, &face.Focus);
    }
}

}  // namespace korvala::win32
