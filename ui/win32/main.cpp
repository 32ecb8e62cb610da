#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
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

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // A drive without its medium reports "not ready" to the program instead of asking the user
    // in a box of the system's; also the directory given on the command line.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const std::vector<std::string> arguments = Arguments();
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    korvala::DesktopCommandLine commandLine;
    // What the command line asks for is done before there is a window to report an error in, so
    // its errors are caught here, and a window's in the application's error report.
    try {
        commandLine =
            korvala::ParseDesktopCommandLine(static_cast<int>(arguments.size()), argv.data());
        if (commandLine.help) {
            Say(korvala::DesktopUsage("korvala", korvala::UsageLayout::MessageBox),
                MB_ICONINFORMATION);
            return 0;
        }
        if (commandLine.version) {
            Say("Korvala " KORVALA_VERSION, MB_ICONINFORMATION);
            return 0;
        }
        // The directory list starts at the current directory.
        if (commandLine.directory) {
            korvala::ChangeDirectory(*commandLine.directory);
        }
    } catch (const korvala::UsageError& error) {
        Say(std::string("korvala: ") + error.what() + "\n\n" +
                korvala::DesktopUsage("korvala", korvala::UsageLayout::MessageBox),
            MB_ICONSTOP);
        return 2;
    } catch (const std::exception& error) {
        Say(commandLine.directory.value_or("") + ": " +
                korvala::MessageWithFullStop(korvala::ErrorMessageOf(error)),
            MB_ICONSTOP);
        return 2;
    }
    // The walk handles no messages while it runs; the system must not swap the window for a
    // frozen "not responding" copy meanwhile, which would stop the caption showing the progress.
    DisableProcessWindowsGhosting();
    // The manifest asks for the common controls of version 6, which draw in the system's style.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The directory list's accessible object goes to screen readers, in other processes, by COM.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Reads the locale's number separators on the way.
    TApplication application;
    Application->SetTitle(L"Korvala");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Jobs = commandLine.jobs;
    Application->Run();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}
