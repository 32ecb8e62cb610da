#include <unistd.h>

#include <QIcon>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "components/application.h"
#include "unit1.h"
#include "unit2.h"

using korvala::Form1;
using korvala::Form2;
using korvala::components::Application;
using korvala::components::TApplication;

namespace {

// The directory list starts at the current directory. One that has been removed (or lies outside
// the process's root) has no name, so start in the home directory, or at "/", instead of failing
// before there is a window to say so.
void EnsureNamedWorkingDirectory() {
    if (char* name = getcwd(nullptr, 0)) {
        std::free(name);
        return;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || chdir(home) != 0) {
        chdir("/");
    }
}

// A scan holds the event loop, and its captions reach the window system only because they are
// flushed to it one by one. Qt 6.4 gives no way to flush its Wayland connection (it has no Wayland
// native interface), so on Wayland the captions would come when the scan is over. Where XWayland
// is there too (DISPLAY is set), the program runs on it, unless the user chose a platform.
void PreferX11WhereThereIsAChoice() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

// Without a display Qt aborts, dumping core, with a message that suggests reinstalling. Unless
// the user chose a platform or a display for Qt (its -platform and -display options, either with
// one dash or two), say what is missing and end plainly instead.
bool HasSomewhereToShowWindows(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--")) {
            argument.remove_prefix(1);
        }
        if (argument == "-platform" || argument == "-display") {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasSomewhereToShowWindows(argc, argv)) {
        std::fputs(
            "korvala: no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set); korvala-scan scans without one\n",
            stderr);
        return 1;
    }
    EnsureNamedWorkingDirectory();
    PreferX11WhereThereIsAChoice();
    // Reads the locale's number separators on the way.
    TApplication application(argc, argv);
    Application->SetTitle(QStringLiteral("Korvala"));
    Application->setApplicationVersion(QStringLiteral(KORVALA_VERSION));
    Application->setWindowIcon(QIcon(QStringLiteral(":/korvala/pictures/korvala.xpm")));
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->Run();
    return 0;
}
