// Scans a directory in the program's own main window as its Scan button does, without the
// results window, and prints what the directory list's accessible object says of each line, as
// a screen reader would read it: its name, a tab and its description, one line each; before the
// scan, after it, and after opening the line named LINE, each block ended by an empty line; after
// the scan also the current directory's tooltip, up to the time of the scan. For
// wine_desktop_test.sh: Wine hands no IAccessible to another process, so it is read here.
//   korvala_list_sizes DIRECTORY LINE
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <string>

#include "application.h"
#include "directory_lines.h"
#include "unit1.h"
#include "unit2.h"
#include "wide_text.h"

using korvala::win32::Application;
using korvala::win32::Form1;
using korvala::win32::Form2;

namespace {

std::wstring Text(BSTR text) {
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

void PrintLines() {
    IAccessible* accessible = Form1->DirectoryListBox1->Accessible();
    if (accessible == nullptr) {
        std::printf("no accessible object\n\n");
        return;
    }
    long count = 0;
    accessible->get_accChildCount(&count);
    for (long child = 1; child <= count; ++child) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = child;
        BSTR name = nullptr;
        BSTR description = nullptr;
        accessible->get_accName(id, &name);
        accessible->get_accDescription(id, &description);
        const std::string line =
            korvala::win32::Narrow(Text(name) + L"\t" + Text(description) + L"\n");
        std::fwrite(line.data(), 1, line.size(), stdout);
        SysFreeString(name);
        SysFreeString(description);
    }
    std::printf("\n");
    accessible->Release();
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count != 3) {
        std::fprintf(stderr, "usage: korvala_list_sizes DIRECTORY LINE\n");
        return 2;
    }
    const std::string directory = korvala::win32::Narrow(arguments[1]);
    const std::string line = korvala::win32::Narrow(arguments[2]);
    LocalFree(arguments);
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        korvala::win32::TApplication application;
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Form1->DirectoryListBox1->SetDirectory(directory);
        PrintLines();
        Form1->ScanDirectory();
        PrintLines();
        std::wstring tip = Form1->DirectoryListBox1->ToolTip(
            korvala::win32::PathLines(Form1->DirectoryListBox1->Directory()).size() - 1);
        const std::size_t made = tip.find(L"\nScanned ");
        if (made != std::wstring::npos) {
            tip.resize(made + 9);
        }
        const std::string shown = korvala::win32::Narrow(tip) + "\n\n";
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        Form1->DirectoryListBox1->SetDirectory(korvala::win32::ChildPath(directory, line));
        PrintLines();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvala_list_sizes: %s\n", error.what());
        return 1;
    }
    return 0;
}
