#include <unistd.h>

#include <QIcon>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "components/application.h"
#include "components/window_system.h"
#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan_texts.h"
#include "runtime_directory.h"
#include "ui/shared/desktop_command_line.h"
#include "unit1.h"
#include "unit2.h"

using korvala::Form1;
using korvala::Form2;
using korvala::components::Application;
using korvala::components::TApplication;

namespace {

// The options Qt reads itself (QGuiApplication's and QApplication's), passed on to it.
constexpr korvala::ToolkitOption kQtOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},      {"qmljsdebugger", true},      {"qwindowgeometry", true},
    {"qwindowicon", true}, {"qwindowtitle", true},       {"session", true},
    {"display", true},     {"geometry", true},           {"style", true},
    {"stylesheet", true},  {"reverse", false},           {"widgetcount", false},
};

// The value of Qt's option `name` on the command line, or null.
const char* QtOption(const std::vector<std::string>& qtArguments, std::string_view name) {
    for (std::size_t i = 0; i < qtArguments.size(); ++i) {
        std::string_view argument = qtArguments[i];
        if (!argument.starts_with('-')) {
            continue;  // another option's value
        }
        argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
        if (argument == name && i + 1 < qtArguments.size()) {
            return qtArguments[i + 1].c_str();
        }
        if (argument.starts_with(name) && argument.substr(name.size()).starts_with('=')) {
            return qtArguments[i].c_str() + (qtArguments[i].size() - argument.size()) +
                   name.size() + 1;
        }
    }
    return nullptr;
}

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

// Where the windows cannot be shown, Qt aborts, dumping core, with a message that suggests
// reinstalling. Says what is missing instead and returns false: when there is no display at all,
// unless the user chose a platform or a display for Qt; and when the X server that Qt is to use
// does not answer. Called after PreferX11WhereThereIsAChoice.
bool HasSomewhereToShowWindows(const std::vector<std::string>& qtArguments) {
    const char* platform = QtOption(qtArguments, "platform");
    const char* display = QtOption(qtArguments, "display");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && platform == nullptr &&
        display == nullptr) {
        std::fputs(
            "korvala: no display to show its window on (neither DISPLAY nor WAYLAND_DISPLAY is "
            "set); korvala-scan scans without one\n",
            stderr);
        return false;
    }
    const std::string chosen =
        platform != nullptr ? std::string(platform) : qgetenv("QT_QPA_PLATFORM").toStdString();
    if (chosen != "xcb") {
        return true;
    }
    const std::string name =
        display != nullptr ? std::string(display) : qgetenv("DISPLAY").toStdString();
    if (!korvala::components::CanOpenX11Display(name.c_str())) {
        std::fprintf(stderr,
                     "korvala: cannot open the display '%s' to show its window on; korvala-scan "
                     "scans without one\n",
                     name.c_str());
        return false;
    }
    return true;
}

// Opens the windows on the current directory and runs the event loop until the main window is
// closed; ends at once, saying why, when there is nowhere to show them.
int ShowWindows(const korvala::DesktopCommandLine& commandLine, char* program) {
    PreferX11WhereThereIsAChoice();
    if (!HasSomewhereToShowWindows(commandLine.toolkitArguments)) {
        return 1;
    }
    // Qt sees its own options only: a directory named like one of them is the program's.
    std::vector<std::string> qtArguments = commandLine.toolkitArguments;
    std::vector<char*> qtArgv{program};
    for (std::string& argument : qtArguments) {
        qtArgv.push_back(argument.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    const korvala::PrivateRuntimeDirectory runtimeDirectory;
    // Reads the locale's number separators on the way.
    TApplication application(qtArgc, qtArgv.data());
    Application->SetTitle(QStringLiteral("Korvala"));
    Application->setApplicationVersion(QStringLiteral(KORVALA_VERSION));
    Application->setWindowIcon(QIcon(QStringLiteral(":/korvala/pictures/korvala.xpm")));
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Jobs = commandLine.jobs;
    Application->Run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    korvala::DesktopCommandLine commandLine;
    // What the command line asks for is done before there is a window to report an error in, so
    // its errors are caught here, and a window's in the application's error report.
    try {
        commandLine = korvala::ParseDesktopCommandLine(argc, argv, kQtOptions);
        if (commandLine.help) {
            std::fputs(korvala::DesktopUsage("korvala").c_str(), stdout);
            return 0;
        }
        if (commandLine.version) {
            std::fputs("korvala " KORVALA_VERSION "\n", stdout);
            return 0;
        }
        // The directory list starts at the current directory.
        if (commandLine.directory) {
            korvala::ChangeDirectory(*commandLine.directory);
        } else {
            EnsureNamedWorkingDirectory();
        }
    } catch (const korvala::UsageError& error) {
        std::fprintf(stderr, "korvala: %s\n%s", error.what(),
                     korvala::DesktopUsage("korvala").c_str());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvala: %s: %s\n", commandLine.directory.value_or("").c_str(),
                     korvala::MessageWithFullStop(korvala::ErrorMessageOf(error)).c_str());
        return 2;
    }
    return ShowWindows(commandLine, argv[0]);
}
