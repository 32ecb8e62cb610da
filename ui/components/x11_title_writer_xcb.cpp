#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x11_title_writer.h"
#include "xcb_socket_writer.h"

namespace korvala::components {

namespace {

// The names of the atoms used, in the order of Atom.
constexpr std::array<const char*, 5> AtomNames = {"_NET_WM_NAME", "UTF8_STRING", "WM_STATE",
                                                  "_NET_WM_STATE", "_NET_FRAME_EXTENTS"};
enum Atom { NetWmName, Utf8String, WmState, NetWmState, NetFrameExtents };

class XcbTitleWriter final : public X11TitleWriter {
public:
    XcbTitleWriter(xcb_connection_t* connection, xcb_window_t window)
        : connection_(connection), window_(window), socket_(connection) {
        std::array<xcb_intern_atom_cookie_t, AtomNames.size()> cookies{};
        for (std::size_t i = 0; i < AtomNames.size(); ++i) {
            cookies[i] = xcb_intern_atom(
                connection_, 0, static_cast<uint16_t>(std::strlen(AtomNames[i])), AtomNames[i]);
        }
        const xcb_get_window_attributes_cookie_t attributes =
            xcb_get_window_attributes(connection_, window_);
        for (std::size_t i = 0; i < AtomNames.size(); ++i) {
            xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(connection_, cookies[i], nullptr);
            atoms_[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
            std::free(reply);
        }
        if (xcb_get_window_attributes_reply_t* reply =
                xcb_get_window_attributes_reply(connection_, attributes, nullptr)) {
            eventMask_ = reply->your_event_mask;
            std::free(reply);
        }
        const uint32_t quiet = eventMask_ & ~uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &quiet);
    }

    ~XcbTitleWriter() override {
        // Also hands the socket back to libxcb before the requests below.
        xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &eventMask_);
        for (const Atom atom : {WmState, NetWmState, NetFrameExtents}) {
            TellQtPropertyChanged(atoms_[atom]);
        }
        xcb_flush(connection_);
    }

    XcbTitleWriter(const XcbTitleWriter&) = delete;
    XcbTitleWriter& operator=(const XcbTitleWriter&) = delete;

    void Write(std::string_view utf8Title) override {
        const auto length = static_cast<uint32_t>(utf8Title.size());
        const std::size_t requestBytes = sizeof(xcb_change_property_request_t) + Padded(length);
        if (requestBytes <= socket_.MaximumRequestBytes()) {
            requests_.clear();
            AppendChangeProperty(XCB_ATOM_WM_NAME, utf8Title);
            AppendChangeProperty(atoms_[NetWmName], utf8Title);
            if (socket_.Send(requests_, 2)) {
                return;
            }
        }
        // A title too long for a plain request goes through libxcb, which knows BIG-REQUESTS.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                            atoms_[Utf8String], 8, length, utf8Title.data());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_[NetWmName],
                            atoms_[Utf8String], 8, length, utf8Title.data());
        xcb_flush(connection_);
    }

private:
    static std::size_t Padded(std::size_t bytes) { return (bytes + 3) & ~std::size_t{3}; }

    // Appends a ChangeProperty request as libxcb would make it: in the client's byte order, the
    // data padded to four bytes, the length counted in four-byte units.
    void AppendChangeProperty(xcb_atom_t property, std::string_view utf8Title) {
        const auto length = static_cast<uint32_t>(utf8Title.size());
        xcb_change_property_request_t header{};
        header.major_opcode = XCB_CHANGE_PROPERTY;
        header.mode = XCB_PROP_MODE_REPLACE;
        header.length = static_cast<uint16_t>((sizeof(header) + Padded(length)) / 4);
        header.window = window_;
        header.property = property;
        header.type = atoms_[Utf8String];
        header.format = 8;
        header.data_len = length;
        requests_.append(reinterpret_cast<const char*>(&header), sizeof(header));
        requests_.append(utf8Title);
        requests_.append(Padded(length) - length, '\0');
    }

    // A property notification sent with an empty event mask goes to the window's creator only,
    // that is to Qt, which then reads the property again.
    void TellQtPropertyChanged(xcb_atom_t atom) {
        if (atom == XCB_ATOM_NONE) {
            return;
        }
        xcb_property_notify_event_t event{};
        event.response_type = XCB_PROPERTY_NOTIFY;
        event.window = window_;
        event.atom = atom;
        event.time = XCB_CURRENT_TIME;
        event.state = XCB_PROPERTY_NEW_VALUE;
        std::array<char, 32> wire{};
        // Events travel as 32 bytes, whatever their own size.
        static_assert(sizeof(event) <= wire.size());
        std::memcpy(wire.data(), &event, sizeof(event));
        xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, wire.data());
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::array<xcb_atom_t, AtomNames.size()> atoms_{};
    uint32_t eventMask_ = 0;
    XcbSocketWriter socket_;
    std::string requests_;  // kept to spare an allocation for every title
};

}  // namespace

std::unique_ptr<X11TitleWriter> X11TitleWriter::ForWindow(QWidget& window) {
    // Other platforms may offer an X connection too (the offscreen one does, for OpenGL), but
    // only on xcb does it hold the window.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr ||
        x11->connection() == nullptr || !window.isVisible() ||
        !window.testAttribute(Qt::WA_WState_Created)) {
        return nullptr;
    }
    return std::make_unique<XcbTitleWriter>(x11->connection(),
                                            static_cast<xcb_window_t>(window.winId()));
}

}  // namespace korvala::components
