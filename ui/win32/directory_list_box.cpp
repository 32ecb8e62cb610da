/*
 * Shows a path and its subdirectories in an owner-drawn list box, and moves the process's current
 * directory when a line is opened. The rows of the list box and lines_ run in step: Fill rebuilds
 * both, and OpenLine and Draw use a row's number as an index into lines_. A change of directory
 * first enters it, then goes through ShowDirectory, which stores the path, refills the list and
 * calls OnChange. An error on entering therefore comes before the list has been touched.
 */
#include "directory_list_box.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "core/current_directory.h"
#include "core/platform/volumes.h"
#include "design/design_scale.h"
#include "form.h"
#include "wide_text.h"

namespace korvala::win32 {

namespace {

// The shell's small folder pictures, taken once for the program.
struct FolderPictures {
    // Null when the shell gives no picture; Draw then leaves its place blank.
    HICON open = nullptr;
    HICON closed = nullptr;

    FolderPictures() {
        SHFILEINFOW info{};
        // SHGFI_USEFILEATTRIBUTES makes the shell go by the directory attribute passed in, so
        // nothing called "folder" has to exist on disk.
        const UINT flags = SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;
        if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) != 0) {
            closed = info.hIcon;
        }
        if (SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           flags | SHGFI_OPENICON) != 0) {
            open = info.hIcon;
        }
    }
    // Icons got with SHGFI_ICON belong to the caller, who must destroy them.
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

const FolderPictures& Pictures() {
    // Made at the first call, which comes when a line is first drawn.
    static const FolderPictures pictures;
    return pictures;
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TWinControl& parent, const design::TControlDesign& design,
                                     int itemHeight)
    : TControl(parent, design),
      directory_(CurrentDirectory()),
      indent_(design::ScaleDesignPixels(10, Form().ScreenPixelsPerInch())) {
    // Without LBS_SORT the rows stay in the order they are added, as the match with lines_
    // requires. LBS_NOTIFY is what makes the list box report double-clicks, and
    // LBS_NOINTEGRALHEIGHT keeps it from shrinking to a whole number of rows.
    CreateChild(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                    WS_VSCROLL | WS_TABSTOP);
    // In a list box with LBS_OWNERDRAWFIXED this one height holds for all rows.
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0,
                 design::ScaleDesignPixels(itemHeight, Form().ScreenPixelsPerInch()));
    // Not ShowDirectory: nobody can have set OnChange yet.
    Fill();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    ChangeDirectory(path);
    // Reads the path back from the process, so that a relative `path` is stored in full; OpenLine,
    // whose paths are full already, keeps its own.
    ShowDirectory(CurrentDirectory());
}

void TDirectoryListBox::ShowDirectory(std::string directory) {
    directory_ = std::move(directory);
    Fill();
    // Called last, so that the handler finds the new directory and its lines in place.
    if (OnChange) {
        OnChange();
    }
}

void TDirectoryListBox::Fill() {
    lines_ = PathLines(directory_);
    // The last line of the path is the directory itself. For "C:\Work" the path takes rows 0 and
    // 1, so row 1 is selected and the subdirectories get level 2.
    const int current = static_cast<int>(lines_.size()) - 1;
    const int level = lines_.back().Level + 1;

    // In the order a Windows user reads a folder: by name, case aside.
    struct Subdirectory {
        std::string name;
        std::wstring text;
    };
    std::vector<Subdirectory> subdirectories;
    for (std::string& name : SubdirectoryNames(directory_)) {
        // Must come before the name is moved from in the next statement.
        std::wstring text = Widen(name);
        subdirectories.push_back({std::move(name), std::move(text)});
    }
    std::sort(subdirectories.begin(), subdirectories.end(),
              [](const Subdirectory& a, const Subdirectory& b) {
                  const int order = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                                                   a.text.c_str(), -1, b.text.c_str(), -1);
                  // Names equal but for case, as a case-sensitive directory may hold, are ordered
                  // by their bytes, so that their order does not vary between fills.
                  return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : a.name < b.name;
              });
    for (const Subdirectory& subdirectory : subdirectories) {
        lines_.push_back(
            {ChildPath(directory_, subdirectory.name), subdirectory.name, level, false});
    }

    // Painting is off while the rows are replaced, to avoid flicker; the whole list is then
    // invalidated to show the result.
    SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
    SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
    for (const DirectoryLine& line : lines_) {
        const std::wstring text = Widen(line.Text);
        SendMessageW(Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(Handle(), LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TDirectoryListBox::OpenLine(int index) {
    // LB_GETCURSEL gives LB_ERR, which is -1, when no line is selected.
    if (index < 0 || index >= static_cast<int>(lines_.size())) {
        return;
    }
    // A copy: the lines are made anew. Every line's path is the list's directory, cut short or
    // with a name added, so it is a full path as it stands.
    std::string path = lines_[static_cast<std::size_t>(index)].Path;
    // Throws before ShowDirectory runs, so a directory that cannot be entered leaves lines and
    // selection alone.
    ChangeDirectory(path);
    ShowDirectory(std::move(path));
}

LRESULT TDirectoryListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter opens the selected line rather than going to the window's default button.
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            // The pointer is null when the dialog manager asks in general and not about one key.
            // The default answer is kept in the result, so the list box still gets its arrow keys.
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
            // The character that follows the Enter key press; dropped so that the list box does
            // not take it as typed text to search for.
            if (wParam == L'\r') {
                return 0;
            }
            break;
        default:
            break;
    }
    return DefaultProc(message, wParam, lParam);
}

LRESULT TDirectoryListBox::Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
        // The first click of the pair has already selected the line under the mouse.
        OpenLine(static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0)));
        return 0;
    }
    if (message == WM_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    handled = false;
    return 0;
}

void TDirectoryListBox::Draw(const DRAWITEMSTRUCT& item) const {
    // An empty list box with the focus asks for item -1.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= lines_.size()) {
        return;
    }
    const DirectoryLine& line = lines_[item.itemID];
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    // Fills the whole row in either state, which also wipes the highlight or focus rectangle drawn
    // there before.
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int height = item.rcItem.bottom - item.rcItem.top;
    // A row lower than the system's small icon shrinks the picture to fit: 16 in a row of 20 sits
    // 2 down, while a row of 14 makes it 14.
    const int pictureSize = std::min(GetSystemMetrics(SM_CXSMICON), height);
    // With an indent of 10, a line at level 2 has its picture at 22 and, if that is 16 wide, its
    // text at 41.
    int x = item.rcItem.left + 2 + line.Level * indent_;
    HICON picture = line.Open ? Pictures().open : Pictures().closed;
    if (picture != nullptr) {
        DrawIconEx(dc, x, item.rcItem.top + (height - pictureSize) / 2, picture, pictureSize,
                   pictureSize, 0, nullptr, DI_NORMAL);
    }
    // Moves on even without a picture, so the texts of one level stay in line.
    x += pictureSize + 3;
    const std::wstring text = Widen(line.Text);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{x, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    // DT_NOPREFIX shows an "&" in a directory's name as it is, not as an underline; a name too
    // long for the row ends in an ellipsis.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) != 0) {
        DrawFocusRect(dc, &item.rcItem);
    }
}

}  // namespace korvala::win32
