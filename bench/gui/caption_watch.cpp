// An X client of its own that watches a window's title while a scan runs, as a window manager
// does: it counts the changes of _NET_WM_NAME by the server's timestamps of them, and reads the
// title the window has in the end.
//
//   korvala-caption-watch WINDOW_ID
// Prints "ready" once it is watching; when its standard input ends it prints what it saw.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "x_atom.h"

namespace {

using korvala::bench::Atom;

void RoundTrip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

struct Watch {
    xcb_window_t window;
    xcb_atom_t title;
    std::vector<uint32_t> changesMs;  // the server's time of each change

    void Take(xcb_generic_event_t* event) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == window && notify->atom == title) {
                changesMs.push_back(notify->time);
            }
        }
        std::free(event);
    }
};

std::string Title(xcb_connection_t* connection, const Watch& watch) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, watch.window, watch.title,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr);
    std::string title;
    if (reply != nullptr) {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return title;
}

// The changes in each whole second from the first change on; the last, partial second is left out.
std::vector<int> ChangesPerSecond(const std::vector<uint32_t>& changesMs) {
    std::vector<int> seconds;
    if (changesMs.empty()) {
        return seconds;
    }
    const uint32_t first = changesMs.front();
    const uint32_t whole = (changesMs.back() - first) / 1000;
    seconds.assign(whole, 0);
    for (const uint32_t at : changesMs) {
        const uint32_t second = (at - first) / 1000;
        if (second < whole) {
            ++seconds[second];
        }
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvala-caption-watch WINDOW_ID\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "korvala-caption-watch: no X server\n");
        return 1;
    }
    Watch watch{static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0)),
                Atom(connection, "_NET_WM_NAME"),
                {}};
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, watch.window, XCB_CW_EVENT_MASK, &mask);
    RoundTrip(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    std::array<pollfd, 2> ready = {pollfd{xcb_get_file_descriptor(connection), POLLIN, 0},
                                   pollfd{STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            watch.Take(event);
        }
        if (xcb_connection_has_error(connection) != 0) {
            return 1;
        }
        poll(ready.data(), ready.size(), -1);
        if (ready[1].revents != 0) {
            char byte = 0;
            if (read(STDIN_FILENO, &byte, 1) <= 0) {
                break;
            }
        }
    }
    // The window's own requests were done with before it said it was done; whatever they caused
    // comes before this reply.
    RoundTrip(connection);
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
        watch.Take(event);
    }
    const std::vector<uint32_t>& at = watch.changesMs;
    const double spanS = at.size() > 1 ? (at.back() - at.front()) / 1000.0 : 0.0;
    uint32_t longestGapMs = 0;
    for (std::size_t i = 1; i < at.size(); ++i) {
        longestGapMs = std::max(longestGapMs, at[i] - at[i - 1]);
    }
    const std::vector<int> seconds = ChangesPerSecond(at);
    std::printf("changes %zu\nspan_s %.3f\nchanges_per_s %.1f\nlongest_gap_ms %u\n", at.size(),
                spanS, spanS > 0 ? double(at.size() - 1) / spanS : 0.0, longestGapMs);
    if (!seconds.empty()) {
        std::printf("fewest_in_a_second %d\nmost_in_a_second %d\n",
                    *std::min_element(seconds.begin(), seconds.end()),
                    *std::max_element(seconds.begin(), seconds.end()));
    }
    std::printf("last_title %s\n", Title(connection, watch).c_str());
    xcb_disconnect(connection);
    return 0;
}
