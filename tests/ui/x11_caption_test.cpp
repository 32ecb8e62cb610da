#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "components/live_caption.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using testing::ProgramWindows;
using testing::TempTree;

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

uint32_t EventMask(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection,
        xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window.winId())), nullptr);
    const uint32_t mask = reply != nullptr ? reply->your_event_mask : 0;
    std::free(reply);
    return mask;
}

// No event is processed between the captions and the reads: the server has each caption as soon
// as it is set.
TEST(X11Caption, EachCaptionReachesTheServerAtOnceAndQtCatchesUpAtTheEnd) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    const uint32_t eventMask = EventMask(*Form1);
    ASSERT_NE(eventMask & XCB_EVENT_MASK_PROPERTY_CHANGE, 0u);

    {
        components::LiveCaption caption(*Form1);
        caption.Set("/data  1  files and folders    Size: 512");
        EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), "/data  1  files and folders    Size: 512"))
            << ServerTitles(*Form1);
        caption.Set("/data [*]  2  files and folders    Size: 1024");
        EXPECT_TRUE(
            HoldsBoth(ServerTitles(*Form1), "/data [*]  2  files and folders    Size: 1024"))
            << ServerTitles(*Form1);
        EXPECT_EQ(Form1->windowHandle()->title(), "Korvala") << "Qt is told at the end only";
    }

    EXPECT_EQ(Form1->windowHandle()->title(), "/data [*]  2  files and folders    Size: 1024");
    EXPECT_EQ(EventMask(*Form1), eventMask);
    QCoreApplication::processEvents();
    EXPECT_TRUE(HoldsBoth(ServerTitles(*Form1), "/data [*]  2  files and folders    Size: 1024"))
        << ServerTitles(*Form1);
}

#endif  // KORVALA_XPROP

xcb_connection_t* QtsConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The reply to request `sequence` on Qt's connection, or null when it has not come within ten
// seconds: a connection whose request numbers went out of step with the server's never gets it.
void* ReplyInTime(unsigned int sequence) {
    xcb_connection_t* connection = QtsConnection();
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    void* reply = nullptr;
    while (xcb_poll_for_reply(connection, sequence, &reply, nullptr) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return reply;
}

// The window's _NET_WM_NAME as the server holds it, asked for on Qt's own connection.
std::optional<std::string> NetWmName(const QWidget& window) {
    xcb_connection_t* connection = QtsConnection();
    const char* const name = "_NET_WM_NAME";
    auto* atom = static_cast<xcb_intern_atom_reply_t*>(
        ReplyInTime(xcb_intern_atom(connection, 1, 12, name).sequence));
    if (atom == nullptr) {
        return std::nullopt;
    }
    auto* property = static_cast<xcb_get_property_reply_t*>(
        ReplyInTime(xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                     atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20)
                        .sequence));
    std::free(atom);
    if (property == nullptr) {
        return std::nullopt;
    }
    std::string value(static_cast<const char*>(xcb_get_property_value(property)),
                      static_cast<std::size_t>(xcb_get_property_value_length(property)));
    std::free(property);
    return value;
}

class X11CaptionStream : public ::testing::Test {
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

    TempTree tree_;
    std::optional<ProgramWindows> windows_;
};

// Each title is asked for back on Qt's connection right after it is set, so the way to the server
// is given back to Qt and taken again between two of them.
TEST_F(X11CaptionStream, TitlesOfEveryKindArrive) {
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
    components::LiveCaption caption(*Form1);
    for (const Case& c : cases) {
        caption.Set(c.caption);
        const std::optional<std::string> held = NetWmName(*Form1);
        ASSERT_TRUE(held.has_value())
            << "no reply on Qt's connection after " << c.caption.size() << " bytes";
        EXPECT_EQ(held->size(), c.held.size());
        EXPECT_TRUE(*held == c.held) << *held;
    }
    EXPECT_EQ(xcb_connection_has_error(QtsConnection()), 0);
}

// Far more requests than the server's 16-bit numbers tell apart: first alone, then while another
// thread uses Qt's connection now and then, which takes the way to the server back in the middle
// of the run.
TEST_F(X11CaptionStream, QtsConnectionStaysInStepOverManyCaptions) {
    constexpr int Captions = 100'000;
    {
        components::LiveCaption caption(*Form1);
        for (int ordinal = 1; ordinal <= Captions; ++ordinal) {
            caption.Set(Line(ordinal));
        }
        EXPECT_EQ(NetWmName(*Form1), Line(Captions));
    }

    std::atomic<bool> running = true;
    std::atomic<int> answered = 0;
    std::atomic<int> unanswered = 0;
    {
        components::LiveCaption caption(*Form1);
        std::thread other([&] {
            while (running) {
                void* reply = ReplyInTime(xcb_get_input_focus(QtsConnection()).sequence);
                ++(reply != nullptr ? answered : unanswered);
                std::free(reply);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        for (int ordinal = 1; ordinal <= Captions; ++ordinal) {
            caption.Set(Line(ordinal));
        }
        running = false;
        other.join();
    }
    EXPECT_GT(answered, 0);
    EXPECT_EQ(unanswered, 0);
    EXPECT_EQ(NetWmName(*Form1), Line(Captions));
    EXPECT_EQ(xcb_connection_has_error(QtsConnection()), 0);
}

}  // namespace
}  // namespace korvala
