#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace korvala::components {

// Writes ready-made X requests onto an xcb connection's socket itself, one send() each, while
// libxcb keeps the connection. libxcb would poll the socket before every write, which costs as much
// again as the write; here the socket is taken from libxcb (xcb_take_socket) at the first request
// and handed back, with the count of requests sent, the moment libxcb wants to write again (any
// thread's request) or the writer goes. Replies and errors caused by these requests are dropped.
//
// The server numbers requests in 16 bits and libxcb widens the numbers it reads against the last
// one it read, so the writer puts a request that has a reply (GetInputFocus) first after taking the
// socket and again before 32,768 requests have gone without one; the reader of the connection
// (Qt's event thread) reads those replies as they come.
class XcbSocketWriter {
public:
    explicit XcbSocketWriter(xcb_connection_t* connection);
    ~XcbSocketWriter();
    XcbSocketWriter(const XcbSocketWriter&) = delete;
    XcbSocketWriter& operator=(const XcbSocketWriter&) = delete;

    // The longest request the server takes without BIG-REQUESTS, in bytes.
    std::size_t MaximumRequestBytes() const { return maximumRequestBytes_; }

    // Sends `requests`, a few whole X requests `count` in number, and returns once all of it is on
    // the socket. Returns false when none of it went (send them through libxcb instead), or when
    // the socket broke, in which case the connection is broken for libxcb as well and every later
    // call returns false at once.
    bool Send(std::string_view requests, std::uint32_t count);

private:
    static void ReturnSocket(void* writer);
    bool TakeSocket();
    // True when all of it went; otherwise `torn` says whether some of it did.
    bool SendAll(std::string_view bytes, bool& torn);

    xcb_connection_t* connection_;
    int socket_;
    std::size_t maximumRequestBytes_;
    std::mutex mutex_;  // the socket's write side, against a thread of libxcb's taking it back
    bool owned_ = false;
    bool broken_ = false;
    std::uint64_t unannounced_ = 0;        // requests sent that libxcb has not been told of
    std::uint32_t sinceReplyBearing_ = 0;  // requests sent since the last one with a reply
    std::string anchored_;                 // a reply-bearing request and the caller's requests
};

}  // namespace korvala::components
