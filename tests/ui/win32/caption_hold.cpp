// Sets the main window's caption through the scan's progress sink and then holds its thread as a
// scan does, taking no message off the queue, for wine_desktop_test.sh to read the caption from
// another X client meanwhile. Prints the window's X id (Wine keeps it as a window property) and
// waits until its standard input ends.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "application.h"
#include "paced_caption.h"
#include "unit1.h"
#include "unit2.h"

using korvala::win32::Application;
using korvala::win32::Form1;
using korvala::win32::Form2;

int main() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    korvala::win32::TApplication application;
    Application->SetTitle(L"Korvala");
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Form1->Show();
    // Until the window is on the screen and its first caption has gone out.
    const ULONGLONG end = GetTickCount64() + 2000;
    MSG message;
    while (GetTickCount64() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    korvala::win32::PacedCaption caption(*Form1);
    caption.Set("Z:\\held  7  files and folders    Size: 42");
    const auto window =
        reinterpret_cast<UINT_PTR>(GetPropW(Form1->Handle(), L"__wine_x11_whole_window"));
    std::printf("%llu\n", static_cast<unsigned long long>(window));
    std::fflush(stdout);
    char byte;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1) {
    }
    return 0;
}
