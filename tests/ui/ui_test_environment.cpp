/*
 * Opens the program's windows for a test, clicks in them and records the modal windows that
 * follow. ProgramWindows owns both forms and points the globals Form1 and Form2 at them, so it
 * must be alive while ClickScan or MainWindowTitle is used. Modal windows are read and closed from
 * a timer, because the click that opens one does not return until it is closed.
 */
#include "ui_test_environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QWindow>
#include <QtTest/QTest>

#include "core/current_directory.h"
#include "tests/support/run_program.h"

namespace korvala::testing {

bool RunThisTestWithoutRoot() {
    if (geteuid() != 0 || std::getenv(WithoutRootVariable) != nullptr) {
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The full suite and test name makes the filter match this one test.
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    ProgramOptions options;
    // Off screen: the X server's authority file, if there is one, is for root only.
    // Nor root's runtime directory: the user makes one of its own.
    options.environment = {std::string(WithoutRootVariable) + "=1", "QT_QPA_PLATFORM=offscreen",
                           "XDG_RUNTIME_DIR="};
    const ProgramRun run = RunProgram("/proc/self/exe", {"--gtest_filter=" + filter}, options);
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    // An exit code of 0 is not enough: GoogleTest also returns it when the test was skipped.
    EXPECT_NE(run.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos)
        << run.standardOutput;
    return true;
}

ModalCloser::ModalCloser() {
    // A zero interval fires whenever the event loop is idle, including the nested loop that a
    // modal window runs.
    poll_.setInterval(0);
    connect(&poll_, &QTimer::timeout, this, &ModalCloser::Look);
    poll_.start();
}

void ModalCloser::Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    ++count_;
    // Starts from empty, so nothing noted from an earlier window remains; count_ still counts them
    // all.
    seen_ = {};
    // Read before the window is closed, since closing it ends the blocking.
    seen_.otherWindowsBlocked = Form1 != nullptr && Form1->windowHandle() != nullptr &&
                                Form1->windowHandle()->isVisible() &&
                                QGuiApplication::modalWindow() != nullptr &&
                                QGuiApplication::modalWindow() != Form1->windowHandle();
    if (modal == Form2) {
        seen_.kind = ModalSeen::Kind::ResultsWindow;
        seen_.lines = Form2->Memo1->Lines();
        Form2->close();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen_.kind = ModalSeen::Kind::MessageBox;
        seen_.title = box->windowTitle();
        seen_.text = box->text();
        seen_.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            // Drops the mnemonic mark, so "&OK" is noted as "OK".
            seen_.buttons << button->text().remove(QLatin1Char('&'));
        }
        box->buttons().front()->click();
    } else {
        seen_.kind = ModalSeen::Kind::Other;
        modal->close();
    }
}

ProgramWindows::ProgramWindows(const std::string& directory, unsigned jobs) {
    ChangeDirectory(directory);
    form1_ = std::make_unique<TForm1>();
    Form1 = form1_.get();
    Form1->Jobs = jobs;
    form2_ = std::make_unique<TForm2>();
    Form2 = form2_.get();
    Form1->show();
    QApplication::setActiveWindow(Form1);
}

ProgramWindows::~ProgramWindows() {
    // The globals are cleared only after both forms are destroyed, so they are not null while the
    // destructors run.
    form2_.reset();
    form1_.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    ChangeDirectory("/");
}

ModalSeen ClickScan() {
    // Must exist before the click, or nothing would close the window and the click would never
    // return. If no modal window appears, the kind stays None.
    const ModalCloser closer;
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    return closer.Seen();
}

std::string MainWindowTitle() {
    return Bytes(Form1->windowHandle()->title());
}

std::string Bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

}  // namespace korvala::testing
