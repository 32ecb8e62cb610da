/*
 * Presses keys in the main and results windows and queries Qt's accessibility interfaces, checking
 * what a keyboard user or a screen reader would get. Each test makes a TempTree, then a
 * ProgramWindows on a directory of it, and works on the shared Form1 and Form2. Showing the
 * results window blocks until it is hidden, so whatever has to happen while it is up must be
 * arranged beforehand: ClosesTheResultsWindow queues a timer for this, and the scan key test makes
 * its ModalCloser before the key press.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using testing::ModalCloser;
using testing::ModalSeen;
using testing::ProgramWindows;
using testing::TempTree;

// Shows the results window as a scan does and, once it is up, does `close` to it; returns
// whether the window was hidden by it (the modal call has then returned).
bool ClosesTheResultsWindow(const std::function<void()>& close) {
    bool wasShown = false;
    bool closed = false;
    // Should the window stay, the wait ends all the same so that the test goes on.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { Form2->hide(); });
    // Queued before ShowModal, whose event loop then runs it while the window is up.
    QTimer::singleShot(0, [&] {
        wasShown = Form2->isVisible() && QTest::qWaitForWindowActive(Form2);
        close();
        // Read before the fallback can run, so a window that only the fallback hid counts as not
        // closed.
        closed = !Form2->isVisible();
        // Started only now, because the wait for activation above handles events too and an
        // earlier timeout could hide the window during it. If ShowModal returns first, the timer
        // is destroyed with this function and the timeout is dropped.
        fallback.start(0);
    });
    Form2->ShowModal();
    // Both are needed: a window that never came up is not visible either, and would pass for a
    // closed one.
    return wasShown && closed;
}

struct ScanKey {
    const char* name;
    Qt::Key key;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const ScanKey& key, std::ostream* out) {
    *out << key.name;
}

class ScanButtonKey : public ::testing::TestWithParam<ScanKey> {};

TEST_P(ScanButtonKey, PressesTheFocusedButton) {
    const TempTree tree;
    tree.File("a.txt", 10);
    const ProgramWindows windows(tree.Root());
    Form1->BitBtn1->setFocus();
    ASSERT_TRUE(Form1->BitBtn1->hasFocus());

    // Must exist before the key press, which opens a modal window and returns only once that is
    // closed.
    const ModalCloser closer;
    QTest::keyClick(Form1->BitBtn1, GetParam().key);
    EXPECT_EQ(closer.Seen().kind, ModalSeen::Kind::ResultsWindow);
    // Index 1 is the line after the folder count. value() gives an empty string when there are
    // fewer lines, so a short result fails here instead of reading out of range.
    EXPECT_EQ(closer.Seen().lines.value(1), "1 files 10 bytes");
}

// The lambda names the runs after the keys, as in
// Keyboard/ScanButtonKey.PressesTheFocusedButton/Return.
INSTANTIATE_TEST_SUITE_P(Keyboard, ScanButtonKey,
                         ::testing::Values(ScanKey{"Return", Qt::Key_Return},
                                           ScanKey{"Enter", Qt::Key_Enter},
                                           ScanKey{"Space", Qt::Key_Space}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keyboard, AltDownOpensTheDriveSelector) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    Form1->DriveComboBox1->setFocus();
    QTest::keyClick(Form1->DriveComboBox1, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(Form1->DriveComboBox1->view()->isVisible());
    Form1->DriveComboBox1->hidePopup();
}

TEST(Keyboard, EscapeAndTheWindowsCloseRequestCloseTheResultsWindow) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    EXPECT_TRUE(ClosesTheResultsWindow([] {
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                               : static_cast<QWidget*>(Form2),
                        Qt::Key_Escape);
    }));
    EXPECT_FALSE(Form2->isVisible());
    // What the window manager sends on Alt+F4 or the close button.
    EXPECT_TRUE(ClosesTheResultsWindow([] { Form2->windowHandle()->close(); }));
    EXPECT_FALSE(Form2->isVisible());
}

TEST(Keyboard, TheResultsWindowTakesTheFocusOnItsText) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    // Stays null if the lambda does not run, and the comparison at the end then fails. The focus
    // has to be read while the window is still up.
    QWidget* focused = nullptr;
    ClosesTheResultsWindow([&] {
        focused = QApplication::focusWidget();
        Form2->close();
    });
    EXPECT_EQ(focused, Form2->Memo1);
}

// A control that the Tab key brings the focus to is drawn differently, so that the user sees
// where the keys go.
TEST(Keyboard, TheFocusIsVisible) {
    const TempTree tree;
    tree.Directory("sub");
    const ProgramWindows windows(tree.Root());
    // In tab order, which the second loop relies on.
    QWidget* const controls[] = {Form1->BitBtn1, Form1->DriveComboBox1, Form1->DirectoryListBox1};
    // With the focus taken away, the pictures below show each control without its focus mark, and
    // the first Tab starts from no control.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    std::vector<QImage> unfocused;
    for (QWidget* control : controls) {
        unfocused.push_back(control->grab().toImage());
    }
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i]->accessibleName().toStdString());
        // On the first pass nothing has the focus and the window gets the key; later the control
        // reached by the previous pass gets it.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                               : static_cast<QWidget*>(Form1),
                        Qt::Key_Tab);
        // Checked first, so that a wrong tab stop is not reported as a missing focus mark.
        ASSERT_TRUE(controls[i]->hasFocus());
        EXPECT_NE(controls[i]->grab().toImage(), unfocused[i]);
    }
}

TEST(Accessibility, EachControlHasANameAndARole) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    struct Row {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    const Row rows[] = {
        {Form1->BitBtn1, QAccessible::Button, "Scan"},
        {Form1->DriveComboBox1, QAccessible::ComboBox, "Drive"},
        {Form1->DirectoryListBox1, QAccessible::List, "Directory"},
        {Form2->Memo1, QAccessible::EditableText, "Scan results"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(row.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), row.role);
        EXPECT_EQ(control->text(QAccessible::Name), row.name);
        EXPECT_TRUE(control->state().focusable);
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(Form1);
    EXPECT_EQ(window->text(QAccessible::Name), "Korvala");
    // The selector's value is the drive it shows.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(Form1->DriveComboBox1)->text(QAccessible::Value),
        Form1->DriveComboBox1->currentText());
}

TEST(Accessibility, TheResultsAreTheTextsValueAndCannotBeChanged) {
    const TempTree tree;
    tree.Directory("sub");
    tree.File("sub/b.bin", 1024);
    const ProgramWindows windows(tree.Root());
    ASSERT_EQ(testing::ClickScan().kind, ModalSeen::Kind::ResultsWindow);

    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(Form2->Memo1);
    // One folder and one file of 1024 bytes, and 1024 / 1024 gives 1.00 kilobytes. The folder line
    // ends in a space, and no line break follows the last line.
    const QString lines =
        QStringLiteral("1 folders \n1 files 1024 bytes\n1.00 kilobytes\nIn tree ") +
        QString::fromLocal8Bit(tree.Root());
    EXPECT_EQ(text->text(QAccessible::Value), lines);
    EXPECT_TRUE(text->state().readOnly);
    // A screen reader reads it line by line through the text interface.
    QAccessibleTextInterface* reading = text->textInterface();
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->text(0, reading->characterCount()), lines);
}

}  // namespace
}  // namespace korvala
