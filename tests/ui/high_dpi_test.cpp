#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QListWidgetItem>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "design/resize_rule.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

// These run on a screen of two device pixels to the pixel: off screen with QT_SCALE_FACTOR=2,
// and on an X server whose Xft.dpi is 192 (see CMakeLists.txt). Elsewhere they are skipped.
namespace korvala {
namespace {

using testing::ProgramWindows;
using testing::TempTree;

bool AtTwiceTheDensity() {
    return QGuiApplication::primaryScreen()->devicePixelRatio() == 2.0;
}

#define SKIP_UNLESS_AT_TWICE_THE_DENSITY()                                                   \
    if (!AtTwiceTheDensity()) {                                                              \
        GTEST_SKIP() << "needs a device pixel ratio of 2: QT_SCALE_FACTOR=2 or Xft.dpi 192"; \
    }

// A design edge at 120 pixels per inch, on a 192-pixel-per-inch screen.
double DeviceEdge(int designEdge) {
    return designEdge * 192.0 / 120.0;
}

// The rectangle in device pixels, from the window's client area.
QRect DeviceRect(const QWidget* control) {
    const QRect logical(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    return {logical.topLeft() * 2, logical.size() * 2};
}

TEST(HighDpi, EveryEdgeOfTheDesignLiesWithinADevicePixelOfItsScaledPlace) {
    SKIP_UNLESS_AT_TWICE_THE_DENSITY();
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    EXPECT_EQ(Form1->windowHandle()->devicePixelRatio(), 2.0);

    // Client-area rectangles from the design tables, the nesting added up.
    struct Row {
        const char* name;
        const QWidget* control;
        QRect design;
    };
    const Row rows[] = {
        {"Form1", Form1, {0, 0, 252, 320}},
        {"Panel2", Form1->Panel2, {1, 268, 250, 51}},
        {"Panel3", Form1->Panel3, {1, 1, 250, 267}},
        {"Panel4", Form1->Panel4, {1, 218, 250, 50}},
        {"DirectoryListBox1", Form1->DirectoryListBox1, {1, 1, 250, 217}},
        {"Form2", Form2, {0, 0, 332, 119}},
        {"Memo1", Form2->Memo1, {0, 0, 332, 119}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect device = DeviceRect(row.control);
        EXPECT_NEAR(device.left(), DeviceEdge(row.design.left()), 1.0);
        EXPECT_NEAR(device.top(), DeviceEdge(row.design.top()), 1.0);
        EXPECT_NEAR(device.left() + device.width(),
                    DeviceEdge(row.design.left() + row.design.width()), 1.0);
        EXPECT_NEAR(device.top() + device.height(),
                    DeviceEdge(row.design.top() + row.design.height()), 1.0);
    }
    // The lefts of these two are the resize rule's; a size is off by at most its two edges.
    EXPECT_NEAR(Form1->BitBtn1->Top() * 2, DeviceEdge(7), 1.0);
    EXPECT_NEAR((Form1->BitBtn1->Top() + Form1->BitBtn1->Height()) * 2, DeviceEdge(7 + 31), 1.0);
    EXPECT_NEAR(Form1->BitBtn1->Width() * 2, DeviceEdge(85), 2.0);
    EXPECT_NEAR(Form1->DriveComboBox1->Top() * 2, DeviceEdge(12), 1.0);
    EXPECT_NEAR(Form1->DriveComboBox1->Width() * 2, DeviceEdge(154), 2.0);

    // Fonts: 14 and 17 design pixels high.
    EXPECT_NEAR(Form1->font().pixelSize() * 2, DeviceEdge(14), 1.0);
    EXPECT_NEAR(Form2->Memo1->font().pixelSize() * 2, DeviceEdge(17), 1.0);
}

TEST(HighDpi, TheResizeRuleCentresInThePixelsTheWindowIsLaidOutIn) {
    SKIP_UNLESS_AT_TWICE_THE_DENSITY();
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    const int frame = Form1->OuterWidth() - Form1->width();
    for (const int width : {260, 263, 120}) {
        SCOPED_TRACE(width);
        Form1->resize(width - frame, 300);
        QCoreApplication::processEvents();
        ASSERT_EQ(Form1->OuterWidth(), width);
        EXPECT_EQ(Form1->BitBtn1->Left(), ScanButtonLeft(width, Form1->BitBtn1->Width()));
        EXPECT_EQ(Form1->DriveComboBox1->Left(),
                  DriveSelectorLeft(width, Form1->DriveComboBox1->Width()));
    }
}

// The same rule as the Windows program's: the design's position is in pixels of 1/96 inch, so on
// this screen the window opens at twice it, at the same place in inches.
TEST(HighDpi, TheWindowOpensAtTwiceItsPositionInDevicePixels) {
    SKIP_UNLESS_AT_TWICE_THE_DENSITY();
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    Form1->show();
    QCoreApplication::processEvents();
    const QWindow* window = Form1->windowHandle();
    EXPECT_EQ(window->framePosition() * window->devicePixelRatio(), QPoint(550, 118));
    Form1->hide();
}

// The picture an icon gives at `size` for this screen, as an image of device pixels.
QImage DevicePicture(const QIcon& icon, QSize size) {
    const QPixmap pixmap = icon.pixmap(size, 2.0);
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The 1x picture with each pixel made four: what a blown-up picture would look like.
QImage BlownUp(const QString& file) {
    const QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
    return picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

TEST(HighDpi, ThePicturesAreTheirDrawingsAtTwiceTheSize) {
    SKIP_UNLESS_AT_TWICE_THE_DENSITY();
    const TempTree tree;
    tree.Directory("sub");
    const ProgramWindows windows(tree.Root());

    struct Row {
        const char* name;
        QIcon icon;
        QSize size;
        QString file;  // the 1x file; its drawing at 2x is beside it with "@2x"
    };
    const QString pictures = QStringLiteral(":/korvala/pictures/");
    const QString components = QStringLiteral(":/components/pictures/");
    const int lastRow = Form1->DirectoryListBox1->count() - 1;
    const Row rows[] = {
        {"program icon", QIcon(pictures + "korvala.xpm"), {32, 32}, pictures + "korvala"},
        {"torch", Form1->BitBtn1->icon(), Form1->BitBtn1->iconSize(), pictures + "torch"},
        {"open folder", Form1->DirectoryListBox1->item(0)->icon(),
         Form1->DirectoryListBox1->iconSize(), components + "folder_open"},
        {"closed folder", Form1->DirectoryListBox1->item(lastRow)->icon(),
         Form1->DirectoryListBox1->iconSize(), components + "folder_closed"},
        {"drive", Form1->DriveComboBox1->itemIcon(0), Form1->DriveComboBox1->iconSize(),
         components + "drive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QImage device = DevicePicture(row.icon, row.size);
        const QImage drawn = QImage(row.file + "@2x.xpm").convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(device.size(), row.size * 2);
        EXPECT_EQ(drawn.size(), row.size * 2);
        EXPECT_NE(drawn, BlownUp(row.file + ".xpm"));
        if (std::string(row.name) == "torch") {
            // Its white is transparent at 2x too.
            EXPECT_EQ(qAlpha(device.pixel(0, device.height() - 1)), 0);
            EXPECT_EQ(qAlpha(device.pixel(device.width() / 2, device.height() - 4)), 255);
        } else {
            EXPECT_EQ(device, drawn);
        }
    }
}

}  // namespace
}  // namespace korvala
