// Looks at the running korvala.exe from outside, as a person would, for the test on Wine and a
// window manager (wine_desktop_test.sh): it runs in the same Wine prefix and prints what it finds.
//
//   window_probe scan-button     the screen position of the Scan button's centre, as "X Y"
//   window_probe results         waits for the results window, prints its text, closes it and
//                                waits until the main window takes input again
//   window_probe results --wait-for-close   the same, but waits for something else to close it
//   window_probe error-box       waits for an error box, prints its caption, text, icon, buttons,
//                                whether the main window was disabled and the box's owner, then
//                                presses OK
//   window_probe wait-enabled    waits until the error box has gone and the main window takes
//                                input again
//   window_probe results-shown   prints 1 when the results window is visible, else 0
//   window_probe layout          the main window's outer width, and the Scan button's and the
//                                drive selector's widths and lefts in their strips
//   window_probe selected-drive  the drive selector's line
//   window_probe client-sizes    the client sizes of the main and the results window
//   window_probe scan-strip      the Scan button's strip (Panel2) in the main window's client
//                                area, as "LEFT,TOP WIDTHxHEIGHT"
//   window_probe position        the main window's outer left and top on the screen, as "X,Y"
//   window_probe torch KORVALA_EXE   the size of the program's torch picture seen on the Scan
//                                button ("40x36" for the 2x drawing), or "none"
//   window_probe list-lines      the directory list's lines, one a line
//   window_probe select-line TEXT   selects the list's line that shows TEXT, as a click would
//                                without opening it
//   window_probe close-main      closes the main window, as its close button does
//   window_probe time-scan       presses Scan and prints the seconds until the results window
//                                shows (waits up to 10 minutes)
//
// Exits 1 when what it waits for does not come within 20 seconds (time-scan: 10 minutes).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr DWORD PatienceMs = 20000;

void Print(std::wstring_view text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// WM_GETTEXT rather than GetWindowTextW, which does not ask another process's controls.
std::wstring TextOf(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

HWND WaitForWindow(const wchar_t* className, const wchar_t* title) {
    const ULONGLONG end = GetTickCount64() + PatienceMs;
    do {
        HWND window = FindWindowW(className, title);
        if (window != nullptr && IsWindowVisible(window)) {
            return window;
        }
        Sleep(50);
    } while (GetTickCount64() < end);
    return nullptr;
}

// The window that stands for the program in the task bar.
HWND ApplicationWindow() {
    return FindWindowW(L"KorvalaApplication", nullptr);
}

HWND MainWindow() {
    // The main window is owned by the application window; the results window by the main one.
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"KorvalaForm", nullptr)) != nullptr) {
        HWND owner = GetWindow(window, GW_OWNER);
        if (owner != nullptr && owner == ApplicationWindow()) {
            return window;
        }
    }
    return nullptr;
}

struct ChildSearch {
    const wchar_t* className;
    HWND found = nullptr;
};

// A named CALLBACK, not a lambda: on 32-bit Windows the system calls it with stdcall.
BOOL CALLBACK MatchClass(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<ChildSearch*>(data);
    if (lstrcmpiW(ClassOf(child).c_str(), search->className) == 0) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

HWND FindDescendant(HWND parent, const wchar_t* className) {
    ChildSearch search{className};
    EnumChildWindows(parent, &MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Whether the control shows `icon` in its upper-left corner, as seen on the screen: an icon
// handle of another process cannot be drawn here under Wine, so the pixels are compared instead.
bool ShowsPicture(HWND control, HICON icon) {
    if (control == nullptr || icon == nullptr) {
        return false;
    }
    const int size = GetSystemMetrics(SM_CXICON);
    RECT place;
    GetWindowRect(control, &place);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, size, size, screen, place.left, place.top, SRCCOPY);
    std::vector<COLORREF> shown;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            shown.push_back(GetPixel(dc, x, y));
        }
    }
    // The same icon drawn here on the ground it was drawn on there (its corner is transparent).
    HBRUSH ground = CreateSolidBrush(shown.front());
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    bool same = true;
    for (int y = 0; y < size && same; ++y) {
        for (int x = 0; x < size && same; ++x) {
            same = GetPixel(dc, x, y) == shown[static_cast<std::size_t>(y * size + x)];
        }
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return same;
}

int ScanButton() {
    const ULONGLONG end = GetTickCount64() + PatienceMs;
    HWND button = nullptr;
    while (button == nullptr && GetTickCount64() < end) {
        if (HWND main = MainWindow(); main != nullptr && IsWindowVisible(main)) {
            button = FindDescendant(main, L"Button");
        }
        if (button == nullptr) {
            Sleep(50);
        }
    }
    if (button == nullptr) {
        return 1;
    }
    RECT bounds;
    GetWindowRect(button, &bounds);
    std::printf("%ld %ld\n", (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    return 0;
}

int Results(bool close) {
    HWND results = WaitForWindow(L"KorvalaForm", L" Scan Tree Results ");
    if (results == nullptr) {
        return 1;
    }
    HWND memo = FindDescendant(results, L"Edit");
    Print(memo != nullptr ? TextOf(memo) : L"(no edit control)");
    std::printf("\n");
    std::fflush(stdout);
    if (close) {
        PostMessageW(results, WM_CLOSE, 0, 0);
    }
    // Done when the main window takes input again.
    const ULONGLONG end = GetTickCount64() + PatienceMs;
    while (IsWindowVisible(results) || !IsWindowEnabled(MainWindow())) {
        if (GetTickCount64() > end) {
            return 1;
        }
        Sleep(20);
    }
    return 0;
}

int ErrorBox() {
    HWND box = WaitForWindow(L"#32770", nullptr);
    if (box == nullptr) {
        return 1;
    }
    HWND main = MainWindow();
    Print(L"caption: " + TextOf(box) + L"\n");
    // The message box keeps its text in the static control 0xFFFF, its icon in a static control
    // of the icon style (0x14 on Windows, 0x440 on Wine).
    Print(L"text: " + TextOf(GetDlgItem(box, 0xFFFF)) + L"\n");
    HWND iconControl = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            iconControl = child;
        }
    }
    std::printf("stop icon: %s\n",
                ShowsPicture(iconControl, LoadIconW(nullptr, IDI_HAND)) ? "yes" : "no");
    std::wstring buttons;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            buttons += (buttons.empty() ? L"" : L",") + TextOf(child);
        }
    }
    Print(L"buttons: " + buttons + L"\n");
    std::printf("main window enabled: %s\n",
                main != nullptr && IsWindowEnabled(main) ? "yes" : "no");
    std::printf("owner: %s\n", GetWindow(box, GW_OWNER) == ApplicationWindow()
                                   ? "the application window"
                                   : "another");
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

int CloseMain() {
    HWND main = MainWindow();
    if (main == nullptr) {
        return 1;
    }
    PostMessageW(main, WM_CLOSE, 0, 0);
    return 0;
}

// The main window is enabled again once the error box has gone and the handler has ended.
int WaitEnabled() {
    const ULONGLONG end = GetTickCount64() + PatienceMs;
    do {
        HWND main = MainWindow();
        if (main != nullptr && IsWindowEnabled(main) &&
            FindWindowW(L"#32770", nullptr) == nullptr) {
            return 0;
        }
        Sleep(50);
    } while (GetTickCount64() < end);
    return 1;
}

std::string ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return std::to_string(client.right) + "x" + std::to_string(client.bottom);
}

int ClientSizes() {
    HWND main = MainWindow();
    HWND results = FindWindowW(L"KorvalaForm", L" Scan Tree Results ");
    if (main == nullptr || results == nullptr) {
        return 1;
    }
    std::printf("main %s, results %s\n", ClientSize(main).c_str(), ClientSize(results).c_str());
    return 0;
}

// Presses Scan with the system's own mouse input and prints the seconds until the results window
// is on the screen, for the benchmark (bench/gui/wine_run.sh).
int TimeScan() {
    HWND main = MainWindow();
    HWND button = main != nullptr ? FindDescendant(main, L"Button") : nullptr;
    if (button == nullptr) {
        return 1;
    }
    RECT bounds;
    GetWindowRect(button, &bounds);
    SetForegroundWindow(main);
    SetCursorPos((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    INPUT press[2] = {};
    press[0].type = press[1].type = INPUT_MOUSE;
    press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    SendInput(2, press, sizeof(INPUT));
    QueryPerformanceCounter(&start);
    constexpr LONGLONG PatienceSeconds = 600;
    for (;;) {
        HWND results = FindWindowW(L"KorvalaForm", L" Scan Tree Results ");
        QueryPerformanceCounter(&now);
        if (results != nullptr && IsWindowVisible(results)) {
            break;
        }
        if (now.QuadPart - start.QuadPart > PatienceSeconds * frequency.QuadPart) {
            return 1;
        }
        Sleep(5);
    }
    std::printf("%.3f\n", static_cast<double>(now.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart));
    return 0;
}

// The left of `control` in its parent's client area.
long LeftInParent(HWND control) {
    RECT bounds;
    GetWindowRect(control, &bounds);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds.left;
}

int Layout() {
    HWND main = MainWindow();
    HWND button = main != nullptr ? FindDescendant(main, L"Button") : nullptr;
    HWND selector = main != nullptr ? FindDescendant(main, L"ComboBox") : nullptr;
    if (button == nullptr || selector == nullptr) {
        return 1;
    }
    RECT outer, buttonBounds, selectorBounds;
    GetWindowRect(main, &outer);
    GetWindowRect(button, &buttonBounds);
    GetWindowRect(selector, &selectorBounds);
    std::printf("%ld %ld %ld %ld %ld\n", outer.right - outer.left,
                buttonBounds.right - buttonBounds.left, LeftInParent(button),
                selectorBounds.right - selectorBounds.left, LeftInParent(selector));
    return 0;
}

int SelectedDrive() {
    HWND main = MainWindow();
    HWND selector = main != nullptr ? FindDescendant(main, L"ComboBox") : nullptr;
    if (selector == nullptr) {
        return 1;
    }
    const LRESULT index = SendMessageW(selector, CB_GETCURSEL, 0, 0);
    std::wstring text;
    if (index != CB_ERR) {
        text.resize(static_cast<std::size_t>(SendMessageW(selector, CB_GETLBTEXTLEN, index, 0)) +
                    1);
        text.resize(static_cast<std::size_t>(
            SendMessageW(selector, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
    }
    Print(text + L"\n");
    return 0;
}

int ResultsShown() {
    HWND results = FindWindowW(L"KorvalaForm", L" Scan Tree Results ");
    std::printf("%d\n", results != nullptr && IsWindowVisible(results) ? 1 : 0);
    return 0;
}

HWND FindInMain(const wchar_t* className) {
    HWND main = MainWindow();
    return main != nullptr ? FindDescendant(main, className) : nullptr;
}

int ScanStrip() {
    HWND button = FindInMain(L"Button");
    if (button == nullptr) {
        return 1;
    }
    HWND strip = GetParent(button);
    RECT bounds;
    GetWindowRect(strip, &bounds);
    MapWindowPoints(HWND_DESKTOP, MainWindow(), reinterpret_cast<POINT*>(&bounds), 2);
    std::printf("%ld,%ld %ldx%ld\n", bounds.left, bounds.top, bounds.right - bounds.left,
                bounds.bottom - bounds.top);
    return 0;
}

int Position() {
    HWND main = MainWindow();
    if (main == nullptr) {
        return 1;
    }
    RECT outer;
    GetWindowRect(main, &outer);
    std::printf("%ld,%ld\n", outer.left, outer.top);
    return 0;
}

// The pixels of `bitmap`, as 0x00RRGGBB, top row first.
std::vector<DWORD> PixelsOf(HDC dc, HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(width * height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    for (DWORD& pixel : pixels) {
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

// Whether the picture's opaque pixels (all but those of its lower-left colour) are on the screen
// somewhere within the button.
bool ShowsBitmap(HWND button, HMODULE module, const wchar_t* name, SIZE& size) {
    auto* bitmap =
        static_cast<HBITMAP>(LoadImageW(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr) {
        return false;
    }
    BITMAP described;
    GetObjectW(bitmap, sizeof described, &described);
    size = {described.bmWidth, described.bmHeight};
    RECT place;
    GetWindowRect(button, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP shot = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(dc, shot);
    BitBlt(dc, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
    SelectObject(dc, previous);
    const std::vector<DWORD> shown = PixelsOf(dc, shot, width, height);
    const std::vector<DWORD> picture = PixelsOf(dc, bitmap, size.cx, size.cy);
    DeleteObject(shot);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    const DWORD transparent = picture[static_cast<std::size_t>((size.cy - 1) * size.cx)];
    for (int top = 0; top + size.cy <= height; ++top) {
        for (int left = 0; left + size.cx <= width; ++left) {
            bool same = true;
            for (int y = 0; y < size.cy && same; ++y) {
                for (int x = 0; x < size.cx && same; ++x) {
                    const DWORD want = picture[static_cast<std::size_t>(y * size.cx + x)];
                    same = want == transparent ||
                           shown[static_cast<std::size_t>((top + y) * width + left + x)] == want;
                }
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

int Torch(const char* program) {
    HWND button = FindInMain(L"Button");
    HMODULE module =
        LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (button == nullptr || module == nullptr) {
        return 1;
    }
    // The focus rectangle must not be drawn across it.
    SetForegroundWindow(MainWindow());
    Sleep(200);
    SIZE size{};
    for (const wchar_t* name : {L"TORCH_2X", L"TORCH"}) {
        if (ShowsBitmap(button, module, name, size)) {
            std::printf("%ldx%ld\n", size.cx, size.cy);
            return 0;
        }
    }
    std::printf("none\n");
    return 0;
}

std::wstring LineOf(HWND list, LRESULT index) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

int ListLines() {
    HWND list = FindInMain(L"ListBox");
    if (list == nullptr) {
        return 1;
    }
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        Print(LineOf(list, index) + L"\n");
    }
    return 0;
}

int SelectLine(const char* text) {
    HWND list = FindInMain(L"ListBox");
    if (list == nullptr) {
        return 1;
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wanted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wanted.data(), size);
    wanted.resize(wcslen(wanted.c_str()));
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        if (LineOf(list, index) == wanted) {
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return 0;
        }
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The texts go out as they are, line ends included.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "scan-button") {
        return ScanButton();
    }
    if (command == "results") {
        return Results(argc < 3 || std::string_view(argv[2]) != "--wait-for-close");
    }
    if (command == "error-box") {
        return ErrorBox();
    }
    if (command == "results-shown") {
        return ResultsShown();
    }
    if (command == "wait-enabled") {
        return WaitEnabled();
    }
    if (command == "time-scan") {
        return TimeScan();
    }
    if (command == "layout") {
        return Layout();
    }
    if (command == "selected-drive") {
        return SelectedDrive();
    }
    if (command == "client-sizes") {
        return ClientSizes();
    }
    if (command == "close-main") {
        return CloseMain();
    }
    if (command == "scan-strip") {
        return ScanStrip();
    }
    if (command == "position") {
        return Position();
    }
    if (command == "torch" && argc > 2) {
        return Torch(argv[2]);
    }
    if (command == "list-lines") {
        return ListLines();
    }
    if (command == "select-line" && argc > 2) {
        return SelectLine(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: window_probe scan-button|results|error-box|wait-enabled|results-shown|"
                 "layout|selected-drive|client-sizes|close-main|time-scan|scan-strip|position|"
                 "torch KORVALA_EXE|list-lines|select-line TEXT\n");
    return 2;
}
