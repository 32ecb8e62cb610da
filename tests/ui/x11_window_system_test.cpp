#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "components/paced_caption.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "ui/shared/caption_pacer.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using testing::ProgramWindows;
using testing::TempTree;

xcb_connection_t* QtsConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t WindowOf(const QWidget& window) {
    return static_cast<xcb_window_t>(window.winId());
}

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()),
            nullptr),
        &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property of a window as the server holds it, asked for on `connection`, or nothing when the
// window has none.
std::optional<std::string> Property(xcb_connection_t* connection, xcb_window_t window,
                                    const std::string& name) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, Atom(connection, name),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr),
        &std::free);
    if (reply == nullptr || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

class X11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        }
        windows_.emplace(tree_.Root());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    }

    static std::string Line(int ordinal) {
        return "/data  " + std::to_string(ordinal) +
               "  files and folders    Size: " + std::to_string(ordinal * 512);
    }

    // The sink's clock, moved by the test: no test here depends on how fast anything runs.
    CaptionPacer::TimePoint now_{};
    CaptionPacer::Clock clock_ = [this] { return now_; };

    TempTree tree_;
    std::optional<ProgramWindows> windows_;
};

#ifdef KORVALA_XPROP

// What the X server holds as the window's titles, read by another process.
std::string ServerTitles(const QWidget& window) {
    return testing::RunProgram(KORVALA_XPROP,
                               {"-id", std::to_string(window.winId()), "WM_NAME", "_NET_WM_NAME"})
        .standardOutput;
}

bool HoldsBoth(const std::string& titles, const std::string& title) {
    const std::string quoted = " = \"" + title + "\"\n";
    return titles.find("WM_NAME(") != std::string::npos &&
           titles.find("_NET_WM_NAME(UTF8_STRING)" + quoted) != std::string::npos &&
           titles.find(quoted) < titles.find("_NET_WM_NAME");
}

// No event is processed between the lines and the reads: a line handed over is on the server at
// once, and one held within the frame is not.
TEST_F(X11, EachHandedOverLineReachesTheServerAtOnceAndTheLastOneWhenTheSinkGoes) {
    const std::string marked = "/data [*]  3  files and folders    Size: 1536";
    {
        components::PacedCaption caption(*Form1, clock_);
        caption.Set(Line(1));
        EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), Line(1))) << ServerTitles(*Form1);
        caption.Set(Line(2));
        EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), Line(1))) << "held within the frame";

        now_ += DisplayFrame;
        caption.Set(marked);
        EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), marked)) << ServerTitles(*Form1);
        EXPECT_EQ(Form1->windowHandle()->title(), QString::fromStdString(marked));
        caption.Set(Line(4));
        EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), marked)) << "held within the frame";
    }
    EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), Line(4))) << ServerTitles(*Form1);
    EXPECT_EQ(Form1->windowHandle()->title(), QString::fromStdString(Line(4)));
}

#endif  // KORVALA_XPROP

// Each one a frame after the one before, so that each is handed over.
TEST_F(X11, TitlesOfEveryKindArrive) {
    const std::string tooLongForAPlainRequest(300'000, 'x');
    struct Case {
        std::string caption;
        std::string held;
    };
    const Case cases[] = {
        {Line(1), Line(1)},
        {"/data/Gr\xc3\xbc\xc3\x9f"
         "e  2  files and folders    Size: 9",
         "/data/Gr\xc3\xbc\xc3\x9f"
         "e  2  files and folders    Size: 9"},
        {"/data/\xff\xfe  3  files and folders    Size: 9",
         "/data/\xef\xbf\xbd\xef\xbf\xbd  3  files and folders    Size: 9"},
        {tooLongForAPlainRequest, tooLongForAPlainRequest},
        {Line(5), Line(5)},
    };
    components::PacedCaption caption(*Form1, clock_);
    for (const Case& c : cases) {
        now_ += DisplayFrame;
        caption.Set(c.caption);
        const std::optional<std::string> held =
            Property(QtsConnection(), WindowOf(*Form1), "_NET_WM_NAME");
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->size(), c.held.size());
        EXPECT_TRUE(*held == c.held) << *held;
    }
    EXPECT_EQ(xcb_connection_has_error(QtsConnection()), 0);
}

// Another client, as a window manager is, counts the title's changes: a second of lines, one a
// millisecond, gives it one change a frame, and the last line is what it reads at the end.
TEST_F(X11, AnotherClientSeesAtMostOneChangeAFrameAndTheLastLine) {
    xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(watcher), 0);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(watcher,
                                                                              &xcb_disconnect);
    const xcb_atom_t netWmName = Atom(watcher, "_NET_WM_NAME");
    const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_discard_reply(watcher, xcb_change_window_attributes_checked(
                                   watcher, WindowOf(*Form1), XCB_CW_EVENT_MASK, &propertyChanges)
                                   .sequence);
    std::free(xcb_get_input_focus_reply(watcher, xcb_get_input_focus(watcher), nullptr));

    constexpr int Lines = 1000;
    {
        components::PacedCaption caption(*Form1, clock_);
        for (int ordinal = 1; ordinal <= Lines; ++ordinal) {
            caption.Set(Line(ordinal));
            now_ += std::chrono::milliseconds(1);
        }
    }
    // Both connections' requests are done with once each has had a reply after them, and the
    // watcher's events come before its reply.
    ASSERT_TRUE(Property(QtsConnection(), WindowOf(*Form1), "_NET_WM_NAME").has_value());
    const std::optional<std::string> last = Property(watcher, WindowOf(*Form1), "_NET_WM_NAME");
    int changes = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(watcher)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == netWmName) {
            ++changes;
        }
        std::free(event);
    }
    EXPECT_EQ(last, Line(Lines));
    const int frames = Lines / static_cast<int>(DisplayFrame.count());
    EXPECT_LE(changes, frames + 2) << "the first line, one a frame, and the last";
    EXPECT_GE(changes, frames);
}

// Fixed size, only a close button: the window manager is asked for moving and closing only (no
// resizing, minimising or maximising), each time the window is shown.
TEST_F(X11, TheResultsWindowOffersMoveAndCloseOnly) {
    for (int showing = 1; showing <= 2; ++showing) {
        Form2->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
        const std::optional<std::string> hints =
            Property(QtsConnection(), WindowOf(*Form2), "_MOTIF_WM_HINTS");
        ASSERT_TRUE(hints.has_value());
        ASSERT_GE(hints->size(), 3 * sizeof(uint32_t));
        std::array<uint32_t, 3> fields{};
        std::memcpy(fields.data(), hints->data(), sizeof(fields));
        EXPECT_EQ(fields[0] & 1u, 1u) << "functions given";
        EXPECT_EQ(fields[1], 0x24u) << "move 0x4 and close 0x20; showing " << showing;
        Form2->hide();
    }
}

}  // namespace
}  // namespace korvala
