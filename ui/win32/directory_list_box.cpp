/*
 * Shows a directory's path and its subdirectories in an owner-drawn list box, with the sizes of
 * the last scan where there are any. Fill rebuilds the lines and then the list box's items in the
 * same order, so one index finds an item, its line and its size. LookUpSizes readies the size
 * cache and finds the largest subdirectory; SizeOf then fills the cache line by line for drawing,
 * tooltips and accessible descriptions. Opening a line changes the process's current directory
 * first, then refills the list and calls OnChange.
 */
#include "directory_list_box.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "application.h"
#include "core/current_directory.h"
#include "core/platform/volumes.h"
#include "data_size_text.h"
#include "design/design_scale.h"
#include "form.h"
#include "list_accessible.h"
#include "ui/shared/bar_colour.h"
#include "ui/shared/size_texts.h"
#include "wide_text.h"

namespace korvala::win32 {

namespace {

// The shell's small folder pictures, taken once for the program.
struct FolderPictures {
    HICON open = nullptr;
    HICON closed = nullptr;

    // SHGFI_USEFILEATTRIBUTES makes the shell answer from the attribute alone, so no folder of
    // that name has to exist. The icons belong to the caller, hence the destructor; one that could
    // not be had stays null, and Draw leaves it out.
    FolderPictures() {
        SHFILEINFOW info{};
        const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
        if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) != 0) {
            closed = info.hIcon;
        }
        if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           flags | SHGFI_OPENICON) != 0) {
            open = info.hIcon;
        }
    }
    ~FolderPictures() {
        for (HICON icon : {open, closed}) {
            if (icon != nullptr) {
                DestroyIcon(icon);
            }
        }
    }
    // A copy would destroy the same icons a second time.
    FolderPictures(const FolderPictures&) = delete;
    FolderPictures& operator=(const FolderPictures&) = delete;
};

// The static is made at the first call, which comes from drawing a line, and goes at program exit.
const FolderPictures& Pictures() {
    static const FolderPictures pictures;
    return pictures;
}

Rgb SystemColour(int index) {
    const COLORREF colour = GetSysColor(index);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The scan's time as the user's settings write a short date and time.
std::wstring MadeText(std::chrono::system_clock::time_point made) {
    // FILETIME counts 100 ns from 1601, 11,644,473,600 seconds before the system clock's epoch.
    const auto ticks =
        std::chrono::duration_cast<std::chrono::microseconds>(made.time_since_epoch()).count() *
            10 +
        116444736000000000LL;
    // The count goes in as two 32-bit halves, the low one first. The system clock's epoch itself,
    // 0x019DB1DED53E8000, splits into 0xD53E8000 and 0x019DB1DE.
    FILETIME file{static_cast<DWORD>(ticks),
                  static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    // The null zone stands for the one the system is set to. If either conversion fails, the text
    // is empty.
    if (FileTimeToSystemTime(&file, &universal) == 0 ||
        SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) == 0) {
        return {};
    }
    wchar_t date[80] = {};
    wchar_t time[80] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 80);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 80);
    return std::wstring(date) + L" " + time;
}

}  // namespace

// The directory and the indent are set before the window is made; Fill comes last, as it sends its
// lines to that window.
TDirectoryListBox::TDirectoryListBox(TWinControl& parent, const design::TControlDesign& design,
                                     int itemHeight)
    : TControl(parent, design),
      directory_(CurrentDirectory()),
      indent_(design::ScaleDesignPixels(10, Form().ScreenPixelsPerInch())) {
    // LBS_OWNERDRAWFIXED has the lines drawn through WM_DRAWITEM, and LBS_NOTIFY is what makes the
    // list box report double clicks; both arrive in Notification. LBS_HASSTRINGS keeps the texts
    // in the list box although it does not draw them, so that typing a letter still finds a line.
    CreateChild(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                    WS_VSCROLL | WS_TABSTOP);
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0,
                 design::ScaleDesignPixels(itemHeight, Form().ScreenPixelsPerInch()));
    // One tool for the whole list, its text asked for whenever the mouse moves to another line.
    toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle(),
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    // Without a tooltip window the list works as before, only without tips: TrackToolTip tests for
    // it too.
    if (toolTip_ != nullptr) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes the whole window the tool, and TTF_SUBCLASS lets the tooltip see the
        // mouse messages by itself. The text callback below has it ask this window for the text
        // with TTN_GETDISPINFOW, which WindowProc answers.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(Handle());
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // Wide enough for the longest figures; lines break at "\n".
        SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    Fill();
}

// The accessible object's callback holds `this`, and another holder may keep the object longer
// than the list lives. It is therefore disconnected before the list's own reference is given up.
TDirectoryListBox::~TDirectoryListBox() {
    if (accessible_ != nullptr) {
        DisconnectListAccessible(accessible_);
        accessible_->Release();
    }
}

// A null pointer takes the sizes away. When there were none before either, nothing changes and the
// repaint is spared.
void TDirectoryListBox::SetSizes(std::shared_ptr<const ScanSizes> sizes) {
    if (sizes == nullptr && sizes_ == nullptr) {
        return;
    }
    sizes_ = std::move(sizes);
    // The lines as they are, with the selected line and the scrolling kept.
    LookUpSizes();
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Leaves the cache either empty, when there are no sizes, or exactly as long as the lines. SizeOf
// relies on this, so it has to run after any change of the lines or of the sizes.
void TDirectoryListBox::LookUpSizes() {
    lineSizes_.clear();
    largest_ = 0;
    if (sizes_ == nullptr) {
        return;
    }
    // Each line's own is looked up when it is first asked for (drawn, pointed at, read), so that
    // a directory of many subdirectories costs what the lines on the screen cost; the bars need
    // the largest beforehand.
    lineSizes_.resize(lines_.size());
    // The number of path lines is the index of the first subdirectory: three path lines are 0 to
    // 2, so the loop starts at 3. The path lines are left out because they contain the
    // subdirectories, and their totals would shrink the bars.
    for (std::size_t index = PathLines(directory_).size(); index < lines_.size(); ++index) {
        largest_ = std::max(largest_, sizes_->BytesByPath(lines_[index].Path));
    }
}

// Null means that there are no sizes or no such line. Otherwise the result points into the cache
// and holds only until LookUpSizes next clears it.
const LineSize* TDirectoryListBox::SizeOf(std::size_t index) const {
    if (index >= lineSizes_.size()) {
        return nullptr;
    }
    std::optional<LineSize>& size = lineSizes_[index];
    if (!size) {
        // The scan's sizes exist here, since the cache has entries only while they do.
        size = sizes_->Look(lines_[index].Path);
    }
    return &*size;
}

std::wstring TDirectoryListBox::Description(std::size_t index) const {
    const LineSize* size = SizeOf(index);
    if (size == nullptr) {
        return {};
    }
    return Widen(LineSizeText(*size, Application->NumberSeparators, sizes_->Budget()));
}

std::wstring TDirectoryListBox::ToolTip(std::size_t index) const {
    std::wstring tip = Description(index);
    // The list's own directory is the last path line: index 2 of three.
    const bool current = index + 1 == PathLines(directory_).size();
    // In any other state CurrentDirectoryText is empty, and the tip would end in a bare line
    // break.
    if (current && !tip.empty() && SizeOf(index)->state == LineSize::State::Sized) {
        const std::string made = Narrow(MadeText(sizes_->Made()));
        tip += L"\n" +
               Widen(CurrentDirectoryText(*SizeOf(index), Application->NumberSeparators, made));
    }
    return tip;
}

// Shows the directory as the system reports it after the change, not the path as given, so a
// relative path ends up as a full one.
void TDirectoryListBox::SetDirectory(const std::string& path) {
    ChangeDirectory(path);
    ShowDirectory(CurrentDirectory());
}

// Expects the current directory to be changed already. OnChange runs after Fill, so its handler
// finds the new lines in place.
void TDirectoryListBox::ShowDirectory(std::string directory) {
    directory_ = std::move(directory);
    Fill();
    if (OnChange) {
        OnChange();
    }
}

void TDirectoryListBox::Fill() {
    lines_ = PathLines(directory_);
    // Taken before the subdirectories are added, while the last line is still the list's
    // directory. With three path lines that is index 2, and if its Level is 2 the subdirectories
    // get 3.
    const int current = static_cast<int>(lines_.size()) - 1;
    const int level = lines_.back().Level + 1;

    // In the order a Windows user reads a folder: by name, case aside.
    struct Subdirectory {
        std::string name;
        std::wstring text;
    };
    std::vector<Subdirectory> subdirectories;
    for (std::string& name : SubdirectoryNames(directory_)) {
        // Widened before the name is moved away, and only once, since the sort compares each text
        // many times.
        std::wstring text = Widen(name);
        subdirectories.push_back({std::move(name), std::move(text)});
    }
    std::sort(subdirectories.begin(), subdirectories.end(),
              [](const Subdirectory& a, const Subdirectory& b) {
                  const int order = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                                                   a.text.c_str(), -1, b.text.c_str(), -1);
                  // Names that differ only in case compare as equal; the plain comparison then
                  // settles their order, so it does not depend on how the system lists them.
                  return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : a.name < b.name;
              });
    for (const Subdirectory& subdirectory : subdirectories) {
        lines_.push_back(
            {ChildPath(directory_, subdirectory.name), subdirectory.name, level, false});
    }
    // Before the first repaint of the new lines, so that none shows them without their sizes.
    LookUpSizes();

    // Holds back painting while the items are replaced. Turning it on again paints nothing by
    // itself, hence the InvalidateRect at the end.
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    // The list box has no sorting style, so each item keeps the index of its line. Opening,
    // drawing and the tooltip all use the item's index to find the line.
    for (const DirectoryLine& line : lines_) {
        const std::wstring text = Widen(line.Text);
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TDirectoryListBox::OpenLine(int index) {
    // With no line selected LB_GETCURSEL gives LB_ERR, which is -1, and nothing is opened.
    if (index < 0 || index >= static_cast<int>(lines_.size())) {
        return;
    }
    // A copy: the lines are made anew. Every line's path is the list's directory, cut short or
    // with a name added, so it is a full path as it stands.
    std::string path = lines_[static_cast<std::size_t>(index)].Path;
    // Comes before the list is touched, so that a change that throws leaves the lines as they
    // were.
    ChangeDirectory(path);
    ShowDirectory(std::move(path));
}

LRESULT TDirectoryListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter opens the selected line rather than going to the window's default button.
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            // The pointer is null when the query is about no particular message. The default
            // answer is kept beside the added flag, so the list box goes on getting its other
            // keys.
            if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) {
                return DLGC_WANTMESSAGE | DefaultProc(message, wParam, lParam);
            }
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                OpenLine(static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)));
                return 0;
            }
            break;
        case WM_CHAR:
            // Enter also arrives as a character after its key press; the list box would take it
            // for the start of a name to search for.
            if (wParam == L'\r') {
                return 0;
            }
            break;
        case WM_MOUSEMOVE:
            TrackToolTip(lParam);
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->hwndFrom == toolTip_ && header->code == TTN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
                // Kept in a member because the tooltip reads the text through the pointer after
                // this call has returned; a local string would be gone by then.
                toolTipText_ =
                    toolTipLine_ >= 0 ? ToolTip(static_cast<std::size_t>(toolTipLine_)) : L"";
                info->lpszText = toolTipText_.data();
                return 0;
            }
            break;
        }
        case WM_GETOBJECT:
            // Only the low 32 bits count: OBJID_CLIENT is -4, and in a 64-bit program it may
            // arrive without its sign extended.
            if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
                return AccessibleObject(wParam, lParam);
            }
            break;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT TDirectoryListBox::Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
        // The first click of the pair has already selected the line, so the selection is the line
        // to open.
        OpenLine(static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)));
        return 0;
    }
    if (message == WM_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    // Tells the caller that the message was not used here.
    handled = false;
    return 0;
}

void TDirectoryListBox::TrackToolTip(LPARAM point) {
    // LB_ITEMFROMPOINT takes client coordinates packed as WM_MOUSEMOVE packs them, so the point is
    // passed on unchanged.
    const LRESULT hit = SendMessageW(Handle(), LB_ITEMFROMPOINT, 0, point);
    // The high word is 1 when the point is below the last line.
    const int line = HIWORD(hit) == 0 ? static_cast<int>(LOWORD(hit)) : -1;
    // Acts only when the line changes: hiding the tip at every move would keep it from staying up
    // over a line.
    if (line != toolTipLine_ && toolTip_ != nullptr) {
        // Stored before the tooltip is activated, as its request for the text reads this member.
        toolTipLine_ = line;
        // Hidden, to be shown again with the new line's text, or not at all when it has none.
        SendMessageW(toolTip_, TTM_POP, 0, 0);
        SendMessageW(toolTip_, TTM_ACTIVATE,
                     line >= 0 && !ToolTip(static_cast<std::size_t>(line)).empty(), 0);
    }
}

// Makes the object at the first request and keeps one reference for the list. The caller gets a
// reference of its own and has to release it; null means that the object could not be made, and
// the next request tries again.
IAccessible* TDirectoryListBox::Accessible() {
    if (accessible_ == nullptr) {
        accessible_ = MakeListAccessible(Handle(), [this](long child) {
            // Child numbers start at 1, with 0 for the list itself: child 3 is the line at index
            // 2.
            return child >= 1 ? Description(static_cast<std::size_t>(child - 1)) : L"";
        });
    }
    if (accessible_ != nullptr) {
        accessible_->AddRef();
    }
    return accessible_;
}

LRESULT TDirectoryListBox::AccessibleObject(WPARAM wParam, LPARAM lParam) {
    IAccessible* accessible = Accessible();
    if (accessible == nullptr) {
        return DefaultProc(WM_GETOBJECT, wParam, lParam);
    }
    const LRESULT object = LresultFromObject(IID_IAccessible, wParam, accessible);
    // The result carries its own hold on the object, so the reference from Accessible is given
    // back whether the call succeeded or not.
    accessible->Release();
    // An error is an HRESULT: the system's own object then, without the descriptions. (Wine
    // marshals no IAccessible to another process.)
    return object >= 0 ? object : DefaultProc(WM_GETOBJECT, wParam, lParam);
}

void TDirectoryListBox::Draw(const DRAWITEMSTRUCT& item) const {
    // An empty list box that has the focus asks for item -1 to be drawn.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= lines_.size()) {
        return;
    }
    const DirectoryLine& line = lines_[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    // The whole line is painted afresh at each request, whatever part of it changed, so nothing of
    // an earlier bar, text or focus rectangle remains.
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int height = item.rcItem.bottom - item.rcItem.top;
    const LineSize* size = SizeOf(item.itemID);
    const bool sized = size != nullptr && size->state == LineSize::State::Sized;
    // Path lines get a figure but no bar, as the largest size is taken over the subdirectories
    // alone.
    if (sized && !line.Open) {
        // The bar starts where the picture does, so the picture and the name are drawn over it and
        // have to come later.
        const int left = item.rcItem.left + 2 + line.Level * indent_;
        const int width = BarWidth(size->figures.bytes, largest_, item.rcItem.right - left);
        const Rgb bar = BarColour(SystemColour(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW),
                                  SystemColour(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT),
                                  SystemColour(selected ? COLOR_WINDOW : COLOR_HIGHLIGHT));
        HBRUSH brush = CreateSolidBrush(RGB(bar.red, bar.green, bar.blue));
        // A pixel is left free above and below, which keeps the bars of neighbouring lines apart.
        const RECT barRect{left, item.rcItem.top + 1, left + width, item.rcItem.bottom - 1};
        FillRect(dc, &barRect, brush);
        // Each drawn bar makes a brush of its own; left undeleted, they would use up the process's
        // GDI handles.
        DeleteObject(brush);
    }
    // Never taller than the line, so that it does not reach into the next one. A 16-pixel picture
    // in a 20-pixel line starts 2 pixels down.
    const int pictureSize = std::min(GetSystemMetrics(SM_CXSMICON), height);
    int x = item.rcItem.left + 2 + line.Level * indent_;
    HICON picture = line.Open ? Pictures().open : Pictures().closed;
    if (picture != nullptr) {
        DrawIconEx(dc, x, item.rcItem.top + (height - pictureSize) / 2, picture, pictureSize,
                   pictureSize, 0, nullptr, DI_NORMAL);
    }
    x += pictureSize + 3;
    const std::wstring text = Widen(line.Text);
    // Without this the text would be drawn on a filled background that covers the bar.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{x, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    if (sized) {
        const std::wstring figure = DataSizeText(size->figures.bytes);
        SIZE extent{};
        GetTextExtentPoint32W(dc, figure.c_str(), static_cast<int>(figure.size()), &extent);
        SIZE blank{};
        GetTextExtentPoint32W(dc, L" ", 1, &blank);
        // With the line's right edge at 200, a figure 50 wide and a blank of 4, the rectangle runs
        // from 146 to 198. The figure, aligned right, takes 148 to 198, and the name has to end at
        // 146, cut with an ellipsis if it is longer.
        RECT figureRect{item.rcItem.right - extent.cx - blank.cx, item.rcItem.top,
                        item.rcItem.right - blank.cx / 2, item.rcItem.bottom};
        textRect.right = figureRect.left;
        DrawTextW(dc, figure.c_str(), static_cast<int>(figure.size()), &figureRect,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) != 0) {
        // Drawn last, since it inverts the pixels already there.
        DrawFocusRect(dc, &item.rcItem);
    }
}

}  // namespace korvala::win32
