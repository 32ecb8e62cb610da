#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>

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

}  // namespace
}  // namespace korvala
