#include "form.h"

#include "application.h"
#include "design/design_scale.h"
#include "wide_text.h"

namespace korvala::win32 {

namespace {

constexpr wchar_t FormClass[] = L"KorvalaForm";

DWORD StyleOf(const design::TFormDesign& design) {
    if (design.BorderStyle == design::TFormBorderStyle::bsToolWindow) {
        return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    }
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (!design.CloseButtonOnly) {
        style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    }
    return style;
}

DWORD ExStyleOf(const design::TFormDesign& design) {
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    return design.BorderStyle == design::TFormBorderStyle::bsToolWindow ? exStyle | WS_EX_TOOLWINDOW
                                                                        : exStyle;
}

}  // namespace

TForm::TForm(const design::TFormDesign& design)
    : screenPixelsPerInch_(win32::ScreenPixelsPerInch()),
      font_(CreateDesignFont(design.Font, screenPixelsPerInch_)) {
    static const bool registered = [] {
        HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
        RegisterClass(FormClass, CS_DBLCLKS, icon);
        return true;
    }();
    (void)registered;
    const DWORD style = StyleOf(design);
    const DWORD exStyle = ExStyleOf(design);
    RECT outer{0, 0, design::ScaleDesignPixels(design.ClientWidth, screenPixelsPerInch_),
               design::ScaleDesignPixels(design.ClientHeight, screenPixelsPerInch_)};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    // The position is in pixels of 1/96 inch, as the Linux program's is in Qt's logical pixels:
    // the window opens at the same place on the screen whatever its scale (275, 59 at 100 %,
    // 550, 118 at 200 %), where Windows would put a program that is not DPI aware.
    OffsetRect(&outer,
               MulDiv(design.Left, screenPixelsPerInch_, USER_DEFAULT_SCREEN_DPI) - outer.left,
               MulDiv(design.Top, screenPixelsPerInch_, USER_DEFAULT_SCREEN_DPI) - outer.top);
    // The main form is owned by the application window, which has the task bar button; the
    // others by the main form, so that they stay in front of it.
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    HWND owner = main != nullptr          ? main->Handle()
                 : Application != nullptr ? Application->Handle()
                                          : nullptr;
    CreateHandle(exStyle, FormClass, Widen(design.Caption).c_str(), style, outer, owner);
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

TForm::~TForm() = default;

std::wstring TForm::Caption() const {
    std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(Handle())) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(
        GetWindowTextW(Handle(), caption.data(), static_cast<int>(caption.size()))));
    return caption;
}

void TForm::SetCaption(std::wstring_view caption) {
    const std::wstring text(caption);
    SetWindowTextW(Handle(), text.c_str());
}

int TForm::OuterWidth() const {
    RECT outer;
    GetWindowRect(Handle(), &outer);
    return outer.right - outer.left;
}

bool TForm::Visible() const {
    return IsWindowVisible(Handle()) != FALSE;
}

void TForm::Show() {
    if (OnShow) {
        OnShow();
    }
    Appear();
}

void TForm::ShowRestored() {
    if (!appeared_) {
        Show();
    } else {
        Appear();
    }
}

void TForm::Appear() {
    appeared_ = true;
    ShowWindow(Handle(), SW_SHOW);
    NoteOuterSize();
    FocusFirstControl();
}

void TForm::ShowModal() {
    // Before any window is disabled, so that an error here leaves them all usable.
    if (OnShow) {
        OnShow();
    }
    HWND active = GetActiveWindow();
    disabledByModal_.emplace(Handle());
    modal_ = true;
    Appear();
    SetForegroundWindow(Handle());
    MSG message;
    while (modal_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the main loop must see the request too.
            PostQuitMessage(static_cast<int>(message.wParam));
            EndModal();
            break;
        }
        if (got < 0) {
            EndModal();
            break;
        }
        if (!IsDialogMessageW(Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (active != nullptr && IsWindow(active)) {
        SetActiveWindow(active);
    }
}

// The windows are enabled again before this one goes, so that the system gives the activation
// back to them rather than to another program.
void TForm::EndModal() {
    disabledByModal_.reset();
    modal_ = false;
    ShowWindow(Handle(), SW_HIDE);
}

void TForm::Loaded() {
    loaded_ = true;
    AlignControls();
    ApplyTabOrder();
}

void TForm::FocusFirstControl() {
    if (lastFocus_ != nullptr && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_)) {
        SetFocus(lastFocus_);
        return;
    }
    if (HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE)) {
        SetFocus(first);
    }
}

void TForm::NoteOuterSize() {
    RECT outer;
    GetWindowRect(Handle(), &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    if (!loaded_ || !Visible() || (width == outerWidth_ && height == outerHeight_)) {
        return;
    }
    outerWidth_ = width;
    outerHeight_ = height;
    if (OnResize) {
        OnResize();
    }
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (loaded_) {
                AlignControls();
            }
            NoteOuterSize();
            return 0;
        case WM_ACTIVATE:
            // Like a dialog, the window gives the keyboard back to the control that had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(Handle(), focus)) {
                    lastFocus_ = focus;
                }
            } else if (Visible()) {
                FocusFirstControl();
            }
            return 0;
        case WM_COMMAND:
            // Enter, which the dialog manager turns into IDOK, presses the focused button.
            if (LOWORD(wParam) == IDOK && lParam == 0) {
                HWND focus = GetFocus();
                wchar_t className[16] = {};
                if (focus != nullptr && GetClassNameW(focus, className, 16) > 0 &&
                    lstrcmpiW(className, L"Button") == 0) {
                    SendMessageW(focus, BM_CLICK, 0, 0);
                }
                return 0;
            }
            // Escape, which it turns into IDCANCEL, closes a window other than the main one.
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                if (Application == nullptr || Application->MainForm() != this) {
                    PostMessageW(Handle(), WM_CLOSE, 0, 0);
                }
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            // The main form minimises the program: its task bar button is the application
            // window's.
            if ((wParam & 0xFFF0) == SC_MINIMIZE && Application != nullptr &&
                Application->MainForm() == this) {
                Application->Minimize();
                return 0;
            }
            break;
        case WM_CLOSE:
            if (Application != nullptr && Application->MainForm() == this) {
                DestroyWindow(Handle());
            } else if (modal_) {
                EndModal();
            } else {
                ShowWindow(Handle(), SW_HIDE);
            }
            return 0;
        case WM_DESTROY:
            if (Application != nullptr && Application->MainForm() == this) {
                PostQuitMessage(0);
            }
            return 0;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

}  // namespace korvala::win32
