/*
 * Lists the calling thread's visible, enabled windows, disables them and later enables that same
 * list. A window that was already disabled is not listed, so it stays disabled afterwards.
 */
#include "task_windows.h"

namespace korvala::win32 {

namespace {

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM windows) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    }
    return TRUE;
}

}  // namespace

TDisabledWindows::TDisabledWindows(HWND kept) {
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabledWindow,
                      reinterpret_cast<LPARAM>(&windows_));
    std::erase(windows_, kept);
    for (HWND window : windows_) {
        EnableWindow(window, FALSE);
    }
}

TDisabledWindows::~TDisabledWindows() {
    Enable();
}

void TDisabledWindows::Enable() {
    for (HWND window : windows_) {
        if (IsWindow(window)) {
            EnableWindow(window, TRUE);
        }
    }
    // With the list empty, the destructor does nothing after an explicit Enable().
    windows_.clear();
}

}  // namespace korvala::win32
