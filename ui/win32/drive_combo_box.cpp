/*
 * Keeps an owner-drawn drop-down list of drives in step with a directory list. Refresh fills
 * drives_, pictures_ and the combo box's items in one order, so a single index serves all three.
 * Notification turns the user's actions into Refresh, Choose and Draw. Choose changes the
 * directory of the directory list, and FollowDirList then reads that directory back, selects its
 * drive and remembers it for the next visit.
 */
#include "drive_combo_box.h"

#include <shellapi.h>

#include "directory_list_box.h"
#include "form.h"
#include "wide_text.h"

namespace korvala::win32 {

namespace {

// Root "C:\" with the label "System" gives "C: [System]"; without a label it gives "C:".
std::wstring DriveText(const Drive& drive) {
    std::wstring text = drive.Root.substr(0, 2);
    if (!drive.Label.empty()) {
        text += L" [" + drive.Label + L"]";
    }
    return text;
}

unsigned UpperLetter(unsigned c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Whether `directory` lies on the drive of `root`; drive letters are ASCII.
bool SameDrive(const std::wstring& root, const std::string& directory) {
    // The length is tested before the characters are read, so an empty path, or one without a
    // drive letter such as a network path, matches no drive.
    return directory.size() >= 2 && directory[1] == ':' &&
           UpperLetter(root[0]) == UpperLetter(static_cast<unsigned char>(directory[0]));
}

}  // namespace

TDriveComboBox::TDriveComboBox(TWinControl& parent, const design::TControlDesign& design)
    : TControl(parent, design) {
    CreateChild(0, L"COMBOBOX", L"",
                CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP);
    // The height given when it is made is the height of the open list.
    const RECT bounds = ScaledBounds();
    SetWindowPos(Handle(), nullptr, 0, 0, bounds.right - bounds.left,
                 (bounds.bottom - bounds.top) * 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Lines as high as the font or a small picture needs, whichever is more.
    HDC dc = GetDC(Handle());
    // A fresh device context holds the system's default font, so the form's must be selected for
    // the metrics to be right; the previous one goes back before the release.
    HGDIOBJ previous = SelectObject(dc, Form().FontHandle());
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(Handle(), dc);
    const int lineHeight = std::max<int>(metrics.tmHeight, GetSystemMetrics(SM_CYSMICON)) + 2;
    // Item -1 is the closed selector's own field, item 0 stands for every line of the list; the
    // two heights are set separately.
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), lineHeight);
    SendMessageW(Handle(), CB_SETITEMHEIGHT, 0, lineHeight);
    // No directory list is attached yet, so this only fills the lines; a drive is first selected
    // by SetDirList.
    Refresh();
}

TDriveComboBox::~TDriveComboBox() {
    for (HICON picture : pictures_) {
        if (picture != nullptr) {
            DestroyIcon(picture);
        }
    }
}

// The pointer is kept but not owned, and must not be null, since FollowDirList reads the list at
// once.
void TDriveComboBox::SetDirList(TDirectoryListBox* dirList) {
    dirList_ = dirList;
    FollowDirList();
}

HICON TDriveComboBox::PictureOf(const Drive& drive) const {
    SHFILEINFOW info{};
    // A drive that is not ready would be asked for its medium; its kind's picture serves.
    const bool ask =
        drive.Type == DRIVE_FIXED || drive.Type == DRIVE_REMOTE || drive.Type == DRIVE_RAMDISK;
    const UINT flags =
        SHGFI_ICON | SHGFI_SMALLICON | (ask ? 0 : static_cast<UINT>(SHGFI_USEFILEATTRIBUTES));
    if (SHGetFileInfoW(drive.Root.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags) !=
        0) {
        // The icon now belongs to the caller: Refresh and the destructor destroy those held in
        // pictures_.
        return info.hIcon;
    }
    return nullptr;
}

void TDriveComboBox::Refresh() {
    for (HICON picture : pictures_) {
        if (picture != nullptr) {
            DestroyIcon(picture);
        }
    }
    pictures_.clear();
    drives_ = LogicalDrives();
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    for (const Drive& drive : drives_) {
        pictures_.push_back(PictureOf(drive));
        const std::wstring text = DriveText(drive);
        // The box is made without CBS_SORT, so each line is added at the end and its index equals
        // that in drives_.
        SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // Emptying the box dropped its selection, and drives may have moved to other indices, so it is
    // found again from the directory.
    if (dirList_ != nullptr) {
        FollowDirList();
    }
}

int TDriveComboBox::Selected() const {
    return static_cast<int>(SendMessageW(Handle(), CB_GETCURSEL, 0, 0));
}

void TDriveComboBox::Choose(int index) {
    // Selected() gives -1 when no line is selected, which ends here too.
    if (dirList_ == nullptr || index < 0 || index >= static_cast<int>(drives_.size())) {
        return;
    }
    // A copy, because the guard below refers to it until the end, while a Refresh would replace
    // the elements of drives_.
    const std::wstring root = drives_[static_cast<std::size_t>(index)].Root;
    // One choice can bring both CBN_SELCHANGE and CBN_CLOSEUP; once the first has changed the
    // drive, the second stops here.
    if (SameDrive(root, dirList_->Directory())) {
        return;
    }
    const auto last = lastDirectory_.find(root);
    const std::string directory =
        last != lastDirectory_.end() ? last->second : Narrow(DriveCurrentDirectory(root));
    // Whatever happens, the selector goes on showing the drive of the list's directory. A
    // remembered directory that can no longer be entered is forgotten, so that choosing the
    // drive again leads to what its letter stands for.
    struct FollowList {
        TDriveComboBox& self;
        const std::wstring& root;
        bool entered = false;
        ~FollowList() {
            // Still false when SetDirectory throws. Only the entry of the drive that failed is
            // erased; the list's present drive keeps its own.
            if (!entered) {
                self.lastDirectory_.erase(root);
            }
            self.FollowDirList();
        }
    } followList{*this, root};
    dirList_->SetDirectory(directory);
    followList.entered = true;
}

void TDriveComboBox::FollowDirList() {
    const std::string& directory = dirList_->Directory();
    const int index = IndexHolding(directory);
    if (index >= 0) {
        // Keyed by root rather than index, so the memory outlives a Refresh that shifts the lines.
        // After C:\Work, a visit to D: and a return to C: leads to C:\Work again.
        lastDirectory_[drives_[static_cast<std::size_t>(index)].Root] = directory;
    }
    // An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not
    // lead back into Choose.
    SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int TDriveComboBox::IndexHolding(const std::string& directory) const {
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (SameDrive(drives_[i].Root, directory)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

LRESULT TDriveComboBox::Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (message == WM_COMMAND) {
        switch (HIWORD(wParam)) {
            case CBN_DROPDOWN:
                // Drives come and go; the list is read again each time it opens.
                Refresh();
                return 0;
            case CBN_SELCHANGE:
                // While the list is open the arrow keys only look; the choice is made on closing.
                if (SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
                    Choose(Selected());
                }
                return 0;
            case CBN_CLOSEUP:
                Choose(Selected());
                return 0;
            default:
                break;
        }
    }
    if (message == WM_DRAWITEM) {
        Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    // Reached also by WM_COMMAND codes not listed above.
    handled = false;
    return 0;
}

void TDriveComboBox::Draw(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The item is -1 when the field has no drive to show; the background is painted by then.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= drives_.size()) {
        return;
    }
    const Drive& drive = drives_[item.itemID];
    const int height = item.rcItem.bottom - item.rcItem.top;
    const int pictureSize = std::min(GetSystemMetrics(SM_CXSMICON), height);
    int x = item.rcItem.left + 2;
    if (HICON picture = pictures_[item.itemID]) {
        DrawIconEx(dc, x, item.rcItem.top + (height - pictureSize) / 2, picture, pictureSize,
                   pictureSize, 0, nullptr, DI_NORMAL);
    }
    // Advances even without a picture, so that the texts stay in one column.
    x += pictureSize + 4;
    const std::wstring text = DriveText(drive);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT textRect{x, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    // DT_NOPREFIX keeps an "&" in a volume label from becoming an underline.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_COMBOBOXEDIT) == 0) {
        DrawFocusRect(dc, &item.rcItem);
    }
}

}  // namespace korvala::win32
