#include "xcb_socket_writer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cerrno>

namespace korvala::components {

namespace {

// Well below the 65,536 requests after which the server's 16-bit numbers would be ambiguous.
constexpr std::uint32_t ReplyBearingInterval = 32768;

const xcb_get_input_focus_request_t GetInputFocus = {XCB_GET_INPUT_FOCUS, 0, 1};

std::string_view BytesOf(const xcb_get_input_focus_request_t& request) {
    return {reinterpret_cast<const char*>(&request), sizeof(request)};
}

// Waits until the socket takes more; libxcb keeps it non-blocking.
void WaitUntilWritable(int socket) {
    pollfd writable{socket, POLLOUT, 0};
    while (poll(&writable, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace

XcbSocketWriter::XcbSocketWriter(xcb_connection_t* connection)
    : connection_(connection),
      socket_(xcb_get_file_descriptor(connection)),
      maximumRequestBytes_(std::size_t{xcb_get_setup(connection)->maximum_request_length} * 4) {}

XcbSocketWriter::~XcbSocketWriter() {
    bool owned = false;
    {
        const std::lock_guard lock(mutex_);
        owned = owned_;
    }
    if (owned) {
        // Any request of libxcb's own takes the socket back through ReturnSocket first, so that
        // libxcb holds no pointer to this writer afterwards.
        xcb_no_operation(connection_);
        xcb_flush(connection_);
    }
}

bool XcbSocketWriter::Send(std::string_view requests, std::uint32_t count) {
    const std::lock_guard lock(mutex_);
    if (broken_ || (!owned_ && !TakeSocket())) {
        return false;
    }
    const bool anchor = sinceReplyBearing_ + count > ReplyBearingInterval;
    if (anchor) {
        anchored_.assign(BytesOf(GetInputFocus));
        anchored_.append(requests);
        requests = anchored_;
    }
    bool torn = false;
    if (!SendAll(requests, torn)) {
        if (torn) {
            // Part of a request is on the socket: the stream cannot go on. Ending it makes libxcb,
            // and so Qt, see a broken connection instead of sending after a torn request.
            broken_ = true;
            shutdown(socket_, SHUT_RDWR);
        }
        return false;
    }
    if (anchor) {
        ++unannounced_;
        sinceReplyBearing_ = 0;
    }
    unannounced_ += count;
    sinceReplyBearing_ += count;
    return true;
}

bool XcbSocketWriter::TakeSocket() {
    std::uint64_t sent = 0;
    if (xcb_take_socket(connection_, &XcbSocketWriter::ReturnSocket, this,
                        XCB_REQUEST_DISCARD_REPLY, &sent) == 0) {
        broken_ = true;
        return false;
    }
    owned_ = true;
    unannounced_ = 0;
    // libxcb may not have read anything for up to 65,534 requests: the first request must have a
    // reply.
    sinceReplyBearing_ = ReplyBearingInterval;
    return true;
}

bool XcbSocketWriter::SendAll(std::string_view bytes, bool& torn) {
    torn = false;
    while (!bytes.empty()) {
        const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                WaitUntilWritable(socket_);
            } else if (errno != EINTR) {
                return false;
            }
            continue;
        }
        torn = true;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    torn = false;
    return true;
}

// Called by libxcb, on whichever thread wants to write, without its own lock held.
void XcbSocketWriter::ReturnSocket(void* writer) {
    auto& self = *static_cast<XcbSocketWriter*>(writer);
    const std::lock_guard lock(self.mutex_);
    self.owned_ = false;
    if (self.broken_) {
        return;
    }
    // libxcb wants at least one byte with the count; a request with a reply keeps its numbering
    // anchored for whatever it sends next. xcb_writev only reads through the vector.
    iovec last = {const_cast<xcb_get_input_focus_request_t*>(&GetInputFocus),
                  sizeof(GetInputFocus)};
    xcb_writev(self.connection_, &last, 1, self.unannounced_ + 1);
    self.unannounced_ = 0;
}

}  // namespace korvala::components
