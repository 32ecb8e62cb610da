#pragma once

#include <windows.h>

namespace korvala::win32 {

// A window of this layer. Its messages all come to WindowProc through one window procedure, which
// is also where an error escaping a handler is caught and handed to the application's error
// report. System controls (buttons, lists, edits) are made through the same procedure, which
// passes on to theirs what a subclass does not handle.
class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return handle_; }

    // The object of a window made by this layer, or null.
    static TWindow* Of(HWND window);

protected:
    // Makes this object's window. `className` is one of this layer's classes (RegisterClass) or a
    // system class; `id` is a child's control identifier.
    void CreateHandle(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style,
                      const RECT& outer, HWND parent, int id = 0);

    // Registers a window class of this layer whose windows are all handled through WindowProc.
    static void RegisterClass(const wchar_t* className, UINT classStyle, HICON icon);

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // What the window's class would do with a message.
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // A notification that a child control sent to this window (WM_COMMAND, WM_DRAWITEM,
    // WM_MEASUREITEM, WM_CTLCOLOR...), passed back to the child it concerns. `handled` false
    // leaves it to the parent's default.
    virtual LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

private:
    static LRESULT CALLBACK LayerWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // The child control a notification to this window comes from, or null.
    TWindow* NotifyingChild(UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND handle_ = nullptr;
    WNDPROC systemProc_ = nullptr;  // a system control's own procedure
};

}  // namespace korvala::win32
