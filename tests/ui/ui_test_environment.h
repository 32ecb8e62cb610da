#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "unit1.h"
#include "unit2.h"

// Lets test failures show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace korvala::testing {

// Set in the environment of a test program started again to run a test without root.
inline constexpr const char* WithoutRootVariable = "KORVALA_UI_TESTS_WITHOUT_ROOT";

// Runs the current test again in a fresh test program that gives up root first, and reports its
// outcome here. Returns false for an ordinary user or in that fresh program: the caller then runs
// the test's body itself.
bool RunThisTestWithoutRoot();

// What a modal window that appeared during an action showed, read before it was closed.
struct ModalSeen {
    enum class Kind { None, ResultsWindow, MessageBox, Other };
    Kind kind = Kind::None;
    // The results window's memo lines.
    QStringList lines;
    // The message box's caption, text, icon and buttons.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool otherWindowsBlocked = false;
};

// While it lives, closes each modal window (the results window or a message box) as soon as it
// appears, after noting what it showed; the last one is in Seen().
class ModalCloser : public QObject {
public:
    ModalCloser();

    const ModalSeen& Seen() const { return seen_; }
    int Count() const { return count_; }

private:
    void Look();

    QTimer poll_;
    ModalSeen seen_;
    int count_ = 0;
};

// The program's two windows, made afresh in `directory` as the program makes them and shown,
// scanning with `jobs` (the program's default unless given); the current directory goes back to
// "/" when they go.
class ProgramWindows {
public:
    explicit ProgramWindows(const std::string& directory, unsigned jobs = 0);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TForm2> form2_;
};

// Clicks Scan and closes what it shows; returns that.
ModalSeen ClickScan();

// The caption that Qt hands the window system for the main window.
std::string MainWindowTitle();

std::string Bytes(const QString& text);

}  // namespace korvala::testing
