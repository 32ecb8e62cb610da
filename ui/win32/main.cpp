#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan_texts.h"
#include "ui/shared/desktop_command_line.h"
#include "unit1.h"
#include "unit2.h"
#include "wide_text.h"

using korvala::win32::Application;
using korvala::win32::Form1;
using korvala::win32::Form2;
using korvala::win32::TApplication;

namespace {

// A program of the window subsystem has no console to write to: what it says about its command
// line, it says in a box, as Windows programs do.
void Say(const std::string& text, UINT icon) {
    MessageBoxW(nullptr, korvala::win32::Widen(text).c_str(), L"Korvala", icon | MB_OK);
}

// The program's arguments as UTF-8, its name first.
std::vector<std::string> Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) {
        arguments.push_back(korvala::win32::Narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

// Reads the command line and enters the directory it gives; null when the program is to end
// before its windows, with `status` set, having said why in a box.
std::optional<korvala::DesktopCommandLine> ReadCommandLine(int& status) {
    const std::vector<std::string> arguments = Arguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    const std::string usage = korvala::DesktopUsage("korvala", korvala::UsageLayout::MessageBox);
    status = 0;
    try {
        korvala::DesktopCommandLine commandLine =
            korvala::ParseDesktopCommandLine(static_cast<int>(arguments.size()), argv.data());
        if (commandLine.help) {
            Say(usage, MB_ICONINFORMATION);
            return std::nullopt;
        }
        if (commandLine.version) {
            Say("Korvala " KORVALA_VERSION, MB_ICONINFORMATION);
            return std::nullopt;
        }
        if (commandLine.directory) {
            try {
                korvala::ChangeDirectory(*commandLine.directory);
            } catch (const std::exception& error) {
                Say(*commandLine.directory + ": " +
                        korvala::MessageWithFullStop(korvala::ErrorMessageOf(error)),
                    MB_ICONSTOP);
                status = 2;
                return std::nullopt;
            }
        }
        return commandLine;
    } catch (const korvala::UsageError& error) {
        Say(std::string("korvala: ") + error.what() + "\n\n" + usage, MB_ICONSTOP);
        status = 2;
        return std::nullopt;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // A drive without its medium reports "not ready" to the program instead of asking the user
    // in a box of the system's; also the directory given on the command line.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    int status = 0;
    const std::optional<korvala::DesktopCommandLine> commandLine = ReadCommandLine(status);
    if (!commandLine) {
        return status;
    }
    // The walk handles no messages while it runs; the system must not swap the window for a
    // frozen "not responding" copy meanwhile, which would stop the caption showing the progress.
    DisableProcessWindowsGhosting();
    // The manifest asks for the common controls of version 6, which draw in the system's style.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Reads the locale's number separators on the way.
    TApplication application;
    Application->SetTitle(L"Korvala");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Jobs = commandLine->jobs;
    Application->Run();
    return 0;
}
