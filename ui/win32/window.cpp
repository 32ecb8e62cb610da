/*
 * Ties each window handle to a C++ object and routes the window's messages to that object's
 * virtual methods. A window property holds the object's address; LayerWindowProc looks it up and
 * calls Dispatch, which offers a child's notification to the child first and otherwise calls
 * WindowProc. What no override handles ends in DefaultProc, which calls a system control's former
 * procedure or DefWindowProcW.
 */
#include "window.h"

#include <exception>
#include <system_error>

#include "application.h"

namespace korvala::win32 {

namespace {

constexpr wchar_t ObjectProperty[] = L"Korvala.Window";

// The object whose window is being made: CreateWindowExW delivers messages before it returns the
// handle.
thread_local TWindow* windowBeingMade = nullptr;

}  // namespace

TWindow::~TWindow() {
    // The handle is null if the window was never made or has already been destroyed, for instance
    // along with its parent. Messages sent during this call reach the base class's virtual
    // methods, since the derived part of the object is already gone.
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
}

TWindow* TWindow::Of(HWND window) {
    return window != nullptr ? static_cast<TWindow*>(GetPropW(window, ObjectProperty)) : nullptr;
}

void TWindow::RegisterClass(const wchar_t* className, UINT classStyle, HICON icon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = classStyle;
    windowClass.lpfnWndProc = &TWindow::LayerWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index given as a brush must be raised by one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
}

void TWindow::CreateHandle(DWORD exStyle, const wchar_t* className, const wchar_t* text,
                           DWORD style, const RECT& outer, HWND parent, int id) {
    windowBeingMade = this;
    HWND window = CreateWindowExW(exStyle, className, text, style, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    // Cleared before the error check, so that a throw leaves no pointer to a half-made object
    // behind.
    windowBeingMade = nullptr;
    if (window == nullptr) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "CreateWindowExW");
    }
    // A window of this layer's own classes had its handle set by LayerWindowProc during creation,
    // so a handle that is still null means the class has a procedure of its own.
    if (handle_ == nullptr) {
        // A system control: from now on its messages come here first.
        handle_ = window;
        SetPropW(window, ObjectProperty, this);
        systemProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindow::LayerWindowProc)));
    }
}

LRESULT CALLBACK TWindow::LayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* self = Of(window);
    // The first message to a window of this layer's own classes arrives before the property
    // exists. It is matched to the object being made, and later messages find that object through
    // the property.
    if (self == nullptr && windowBeingMade != nullptr && windowBeingMade->systemProc_ == nullptr) {
        self = windowBeingMade;
        self->handle_ = window;
        SetPropW(window, ObjectProperty, self);
    }
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // An error must not unwind through the system's frames: this is where every handler's error
    // ends, in the application's error report, and the message counts as handled.
    try {
        return self->Dispatch(message, wParam, lParam);
    } catch (const std::exception& error) {
        if (Application != nullptr) {
            Application->ShowException(error);
        }
        return 0;
    }
}

LRESULT TWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // This is the last message a window gets. The default procedure still needs the handle, so the
    // property and handle are cleared after it; the destructor then does not destroy the window a
    // second time.
    if (message == WM_NCDESTROY) {
        const LRESULT result = DefaultProc(message, wParam, lParam);
        RemovePropW(handle_, ObjectProperty);
        handle_ = nullptr;
        return result;
    }
    if (TWindow* child = NotifyingChild(message, wParam, lParam)) {
        bool handled = true;
        const LRESULT result = child->Notification(message, wParam, lParam, handled);
        if (handled) {
            return result;
        }
    }
    return WindowProc(message, wParam, lParam);
}

TWindow* TWindow::NotifyingChild(UINT message, WPARAM wParam, LPARAM lParam) const {
    switch (message) {
        case WM_COMMAND:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            // For WM_COMMAND from a menu or accelerator lParam is zero, so Of returns null and the
            // message goes on to WindowProc.
            return Of(reinterpret_cast<HWND>(lParam));
        case WM_DRAWITEM:
            return Of(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem);
        case WM_MEASUREITEM:
            // Sent while the child is being made, before its handle is known here.
            return Of(GetDlgItem(handle_, static_cast<int>(wParam)));
        default:
            return nullptr;
    }
}

LRESULT TWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(message, wParam, lParam);
}

LRESULT TWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (systemProc_ != nullptr) {
        return CallWindowProcW(systemProc_, handle_, message, wParam, lParam);
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT TWindow::Notification(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                              bool& handled) {
    // Dispatch sets this to true before the call, so an override that deals with the message can
    // leave it alone, and one that does not must clear it.
    handled = false;
    return 0;
}

}  // namespace korvala::win32
