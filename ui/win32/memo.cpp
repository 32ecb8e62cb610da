#include "memo.h"

#include "form.h"

namespace korvala::win32 {

TMemo::TMemo(TWinControl& parent, const design::TControlDesign& design,
             const design::TFontDesign& font)
    : TControl(parent, design),
      font_(CreateDesignFont(font, Form().ScreenPixelsPerInch())),
      colour_(ToColorRef(font.Color)) {
    // Without ES_AUTOHSCROLL a multi-line edit wraps its lines at its width.
    CreateChild(WS_EX_CLIENTEDGE, L"EDIT", L"",
                ES_MULTILINE | ES_READONLY | ES_CENTER | ES_AUTOVSCROLL | WS_TABSTOP);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void TMemo::SetLines(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += i > 0 ? L"\r\n" + lines[i] : lines[i];
    }
    SetWindowTextW(Handle(), text.c_str());
}

std::wstring TMemo::Text() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), text.data(), static_cast<int>(text.size()))));
    return text;
}

// A multi-line edit takes every key for itself, Escape too; here Escape closes the window, as in
// a dialog.
LRESULT TMemo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        PostMessageW(Form().Handle(), WM_CLOSE, 0, 0);
        return 0;
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT TMemo::Notification(UINT message, WPARAM wParam, LPARAM /*lParam*/, bool& handled) {
    // A read-only edit asks its parent for the colours of a static text; it keeps the window's
    // background here, as a memo does.
    if (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLOREDIT) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, colour_);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    handled = false;
    return 0;
}

}  // namespace korvala::win32
