#include <windows.h>

#include <commctrl.h>

#include "application.h"
#include "unit1.h"
#include "unit2.h"

using korvala::win32::Application;
using korvala::win32::Form1;
using korvala::win32::Form2;
using korvala::win32::TApplication;

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // A drive without its medium reports "not ready" to the program instead of asking the user
    // in a box of the system's.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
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
    Application->Run();
    return 0;
}
