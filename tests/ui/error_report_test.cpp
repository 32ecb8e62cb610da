/*
 * Checks that an exception thrown in a click handler ends up as one message box and that the
 * program goes on. A button runs a given failing function when clicked; ClickAndClose clicks it
 * and returns what the box showed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>
#include <cerrno>
#include <new>

#include "core/errors.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using testing::ModalCloser;
using testing::ModalSeen;

// A button that holds the mouse when pressed and fails when clicked, as a handler might.
class FailingButton : public QPushButton {
public:
    explicit FailingButton(std::function<void()> fail) : fail_(std::move(fail)) {
        // The exception is not caught here: it leaves the slot and passes into Qt's event
        // delivery, the path under test.
        connect(this, &QPushButton::clicked, this, [this] { fail_(); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QPushButton::mousePressEvent(event);
        grabMouse();
    }

private:
    std::function<void()> fail_;
};

ModalSeen ClickAndClose(QWidget& button) {
    // Has to exist before the click, which does not return until the box is closed.
    const ModalCloser closer;
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(closer.Count(), 1);
    return closer.Seen();
}

TEST(ErrorReport, ShowsTheMessageWithAFullStopAndGoesOn) {
    FailingButton button([] { throw EInOutError(EACCES); });
    button.show();

    const ModalSeen seen = ClickAndClose(button);

    EXPECT_EQ(seen.kind, ModalSeen::Kind::MessageBox);
    EXPECT_EQ(seen.title, "Korvala");
    EXPECT_EQ(seen.text, "File access denied.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList({"OK"}));
    // The press grabbed the mouse; a grab left in place would send later clicks to this button.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // The loop went on: the next failure is reported the same way.
    EXPECT_EQ(ClickAndClose(button).text, "File access denied.");
}

TEST(ErrorReport, ReportsTheLibrarysOwnErrorsToo) {
    // An error number without a wording of its own is shown as a number. A full stop is neither
    // doubled nor added to an empty message.
    const struct {
        std::function<void()> fail;
        QString text;
    } rows[] = {
        {[] { throw EIntOverflow(); }, "Integer overflow."},
        {[] { throw EInOutError(EIO); },
         QString::fromStdString("I/O error " + std::to_string(EIO) + ".")},
        {[] { throw std::bad_alloc(); }, "Out of memory."},
        {[] { throw Exception("Already ends in a full stop."); }, "Already ends in a full stop."},
        {[] { throw Exception(""); }, ""},
    };
    for (const auto& row : rows) {
        FailingButton button(row.fail);
        button.show();
        EXPECT_EQ(ClickAndClose(button).text, row.text);
    }
}

}  // namespace
}  // namespace korvala
