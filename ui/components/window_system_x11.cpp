#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "window_system.h"

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

namespace korvala::components {

namespace {

// Other platforms may offer an X connection too (the offscreen one does, for OpenGL), but only on
// xcb does it hold the windows.
const QNativeInterface::QX11Application* QtsX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && x11->connection() != nullptr ? x11 : nullptr;
}

xcb_connection_t* QtsX11Connection() {
    const auto* x11 = QtsX11();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The Motif window manager hints, as window managers still read them: five 32-bit fields.
enum : uint32_t {
    HintsFunctions = 1u << 0,
    HintsDecorations = 1u << 1,
    FunctionMove = 1u << 2,
    FunctionClose = 1u << 5,
    DecorationBorder = 1u << 1,
    DecorationTitle = 1u << 3,
    DecorationMenu = 1u << 4,
};

}  // namespace

// Qt writes a title twice: _NET_WM_NAME through xcb and WM_NAME through Xlib, whose requests wait
// in a buffer of its own that flushing xcb does not empty. Xlib's first, then xcb's.
void FlushWindowSystem() {
    const auto* x11 = QtsX11();
    if (x11 == nullptr) {
        return;
    }
    if (Display* display = x11->display()) {
        XFlush(display);
    }
    xcb_flush(x11->connection());
}

// Qt writes the hints when it makes the window and when its flags change, never when it maps it,
// so these stand from here on.
void OfferMoveAndCloseOnly(QWidget& window) {
    xcb_connection_t* connection = QtsX11Connection();
    if (connection == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    const xcb_atom_t hintsAtom = InternAtom(connection, "_MOTIF_WM_HINTS");
    if (hintsAtom == XCB_ATOM_NONE) {
        return;
    }
    // flags, functions, decorations, input mode, status: no resize handles either.
    const std::array<uint32_t, 5> hints = {
        HintsFunctions | HintsDecorations, FunctionMove | FunctionClose,
        DecorationBorder | DecorationTitle | DecorationMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), hintsAtom, hintsAtom, 32,
                        static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

bool CanOpenX11Display(const char* display) {
    xcb_connection_t* connection = xcb_connect(*display == '\0' ? nullptr : display, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

}  // namespace korvala::components
