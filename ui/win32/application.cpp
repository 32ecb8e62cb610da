#include "application.h"

#include "core/errors.h"
#include "core/scan_texts.h"
#include "task_windows.h"
#include "wide_text.h"

namespace korvala::win32 {

TApplication* Application = nullptr;

namespace {

constexpr wchar_t ApplicationClass[] = L"KorvalaApplication";

// A caption and a system menu with Minimise, so that the task bar's button minimises and
// restores it and its menu offers Close; at no size, none of it is drawn.
constexpr DWORD ApplicationStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Whether whoever started the program asked for it minimised.
bool StartedMinimized() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) {
        return false;
    }
    switch (startup.wShowWindow) {
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            return true;
        default:
            return false;
    }
}

}  // namespace

TApplication::TApplication() : NumberSeparators(ReadLocaleSeparators()) {
    Application = this;
    RegisterClass(ApplicationClass, 0, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"));
    // In the middle of the screen, so that what is placed by its owner's monitor goes there.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    CreateHandle(0, ApplicationClass, L"", ApplicationStyle, RECT{x, y, x, y}, nullptr);
}

TApplication::~TApplication() {
    // The forms go while the application still stands.
    while (!forms_.empty()) {
        forms_.pop_back();
    }
    Application = nullptr;
}

void TApplication::SetTitle(std::wstring title) {
    title_ = std::move(title);
    SetWindowTextW(Handle(), title_.c_str());
}

int TApplication::Run() {
    TForm* main = MainForm();
    if (main == nullptr) {
        return 0;
    }
    // The application window is not activated: the main form is, and a second activation would
    // only bounce the keyboard between them. Started minimised (a shortcut's "Minimised"), the
    // program waits on its task bar button, and the main form appears at the first restore.
    if (StartedMinimized()) {
        ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
        minimizedForms_.push_back(main);
    } else {
        ShowWindow(Handle(), SW_SHOWNOACTIVATE);
        main->Show();
    }
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        HWND top = GetAncestor(message.hwnd, GA_ROOT);
        if (top != nullptr && top != Handle() && TWindow::Of(top) != nullptr &&
            IsDialogMessageW(top, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void TApplication::Minimize() {
    ShowWindow(Handle(), SW_MINIMIZE);
}

// The forms are owned windows without the WS_POPUP style, which the system leaves on the screen
// when their owner is minimised.
void TApplication::HideForms() {
    for (const auto& form : forms_) {
        if (form->Visible()) {
            minimizedForms_.push_back(form.get());
            ShowWindow(form->Handle(), SW_HIDE);
        }
    }
}

void TApplication::ShowForms() {
    // Cleared first: showing a form may run its handlers, which may minimise again.
    const std::vector<TForm*> forms = std::move(minimizedForms_);
    minimizedForms_.clear();
    for (TForm* form : forms) {
        if (form->Handle() != nullptr) {
            form->ShowRestored();
        }
    }
}

void TApplication::ActivateForm() {
    HWND form = GetLastActivePopup(Handle());
    if (form == Handle() || !IsWindowVisible(form) || !IsWindowEnabled(form)) {
        TForm* main = MainForm();
        form = main != nullptr ? main->Handle() : nullptr;
    }
    if (form != nullptr && form != Handle() && IsWindowVisible(form) && IsWindowEnabled(form)) {
        SetActiveWindow(form);
    }
}

LRESULT TApplication::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (wParam == SIZE_MINIMIZED) {
                HideForms();
            } else if (!minimizedForms_.empty()) {
                ShowForms();
                if (GetActiveWindow() == Handle()) {
                    ActivateForm();
                }
            }
            return 0;
        case WM_SETFOCUS:
            ActivateForm();
            return 0;
        case WM_CLOSE:
            // While a modal window or an error box is up the main form takes no input, and it
            // does not close either: the window that does is brought forward.
            if (TForm* main = MainForm(); main != nullptr && IsWindowEnabled(main->Handle())) {
                SendMessageW(main->Handle(), WM_CLOSE, 0, 0);
            } else {
                SetForegroundWindow(GetLastActivePopup(Handle()));
            }
            return 0;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

void TApplication::ShowException(const std::exception& error) {
    ReleaseCapture();
    const std::wstring text = Widen(MessageWithFullStop(ErrorMessageOf(error)));
    HWND active = GetActiveWindow();
    {
        // The box disables its owner, the application window, itself, and enables it again
        // before it goes, so that the activation comes back to the program.
        TDisabledWindows others(Handle());
        MessageBoxW(Handle(), text.c_str(), title_.c_str(), MB_ICONSTOP | MB_OK | MB_APPLMODAL);
    }
    if (active != nullptr && IsWindow(active)) {
        SetActiveWindow(active);
    }
}

}  // namespace korvala::win32
