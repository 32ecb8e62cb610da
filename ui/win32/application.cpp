#include "application.h"

#include "core/errors.h"
#include "core/scan_texts.h"
#include "wide_text.h"

namespace korvala::win32 {

TApplication* Application = nullptr;

TApplication::TApplication() : NumberSeparators(ReadLocaleSeparators()) {
    Application = this;
}

TApplication::~TApplication() {
    // The forms go while the application still stands.
    while (!forms_.empty()) {
        forms_.pop_back();
    }
    Application = nullptr;
}

int TApplication::Run() {
    TForm* main = MainForm();
    if (main == nullptr) {
        return 0;
    }
    main->Show();
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        HWND top = GetAncestor(message.hwnd, GA_ROOT);
        if (top != nullptr && TWindow::Of(top) != nullptr && IsDialogMessageW(top, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void TApplication::ShowException(const std::exception& error) {
    ReleaseCapture();
    const std::wstring text = Widen(MessageWithFullStop(ErrorMessageOf(error)));
    HWND active = GetActiveWindow();
    // No owner and task-modal: every window of the program is disabled while the box is up.
    MessageBoxW(nullptr, text.c_str(), title_.c_str(), MB_ICONSTOP | MB_OK | MB_TASKMODAL);
    if (active != nullptr && IsWindow(active)) {
        SetActiveWindow(active);
    }
}

}  // namespace korvala::win32
