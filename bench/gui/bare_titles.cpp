// An X client with no toolkit that changes its window's title a frame apart, as the desktop
// program's caption does during a scan, and measures the window manager's CPU time meanwhile:
// what a title change costs a window manager, apart from anything Qt or the program does.
//
//   korvala-bare-titles WHAT SECONDS FRAME_MS WM_PID
// WHAT: both      WM_NAME and _NET_WM_NAME, as Qt sets a title
//       net-name  _NET_WM_NAME only
//       other     a property of the window that no window manager reads
// The window has the main window's client size. Prints changes_per_s and wm_cpu_s.
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu_seconds.h"
#include "x_atom.h"

namespace {

using korvala::bench::Atom;
using korvala::bench::CpuSeconds;

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
             xcb_atom_t type, const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<uint32_t>(text.size()), text.data());
}

// Lets the window manager map and draw the window, answering nothing.
void Settle(xcb_connection_t* connection, double seconds) {
    const double start = Now();
    while (Now() - start < seconds) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            std::free(event);
        }
        usleep(10000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 5 ? argv[1] : "";
    if (what != "both" && what != "net-name" && what != "other") {
        std::fprintf(stderr,
                     "usage: korvala-bare-titles both|net-name|other SECONDS FRAME_MS WM_PID\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const double frameS = std::atof(argv[3]) / 1000;
    const long wmPid = std::atol(argv[4]);

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "korvala-bare-titles: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 275, 59, 252, 320, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    const xcb_atom_t other = Atom(connection, "_KORVALA_BENCH_TEXT");
    SetText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Korvala");
    if (what != "other") {
        SetText(connection, window, netName, utf8, "Korvala");
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    Settle(connection, 2);

    const double cpuBefore = CpuSeconds(wmPid);
    const double start = Now();
    double last = -frameS;
    long changes = 0;
    for (long entry = 1; Now() - start < seconds; ++entry) {
        const double wait = last + frameS - Now();
        if (wait > 0) {
            usleep(static_cast<useconds_t>(wait * 1e6));
        }
        last = Now();
        // A progress line's shape: the root, the ordinal, the running size.
        const std::string line = "/tmp/korvala-bench/wide  " + std::to_string(entry * 6400) +
                                 "  files and folders    Size: " + std::to_string(entry * 26214400);
        if (what == "other") {
            SetText(connection, window, other, utf8, line);
        } else {
            if (what == "both") {
                SetText(connection, window, XCB_ATOM_WM_NAME, utf8, line);
            }
            SetText(connection, window, netName, utf8, line);
        }
        xcb_flush(connection);
        ++changes;
    }
    const double elapsed = Now() - start;
    const double cpu = CpuSeconds(wmPid) - cpuBefore;
    std::printf("what %s\nframe_ms %.0f\nchanges_per_s %.1f\nwm_cpu_s %.2f\n", what.c_str(),
                frameS * 1000, double(changes) / elapsed, cpu);
    xcb_disconnect(connection);
    return 0;
}
