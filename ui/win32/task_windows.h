#pragma once

#include <windows.h>

#include <vector>

namespace korvala::win32 {

// The program's windows that take input, disabled while a modal window or an error box is up so
// that only it does. They are enabled again by Enable(), or at the latest when this goes.
class TDisabledWindows {
public:
    // Disables every visible and enabled top-level window of this thread but `kept`.
    explicit TDisabledWindows(HWND kept);
    ~TDisabledWindows();
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

    // Enables the windows that were disabled here and still exist.
    void Enable();

private:
    std::vector<HWND> windows_;
};

}  // namespace korvala::win32
