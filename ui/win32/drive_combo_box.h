#pragma once

#include <map>
#include <string>
#include <vector>

#include "control.h"
#include "drives.h"

namespace korvala::win32 {

class TDirectoryListBox;

// Lists the logical drives, each with its picture and its volume label, and shows the one that
// holds its directory list's directory. Choosing one makes that drive's current directory the
// list's: the directory the list last held on it, else what the drive's letter stands for. A
// drive that cannot be entered (not ready: "I/O error 21") raises its error, and the selector goes
// back to the list's drive.
class TDriveComboBox : public TControl {
public:
    TDriveComboBox(TWinControl& parent, const design::TControlDesign& design);
    ~TDriveComboBox() override;

    // The list this selector steers and follows.
    void SetDirList(TDirectoryListBox* dirList);

    // Reads the drives again, keeping the one that holds the list's directory selected.
    void Refresh();

    // Follows the list's directory, which has changed.
    void FollowDirList();

    const std::vector<Drive>& Drives() const { return drives_; }
    // The index of the drive shown, -1 for none.
    int Selected() const;
    // Chooses the drive at `index`, as the user does.
    void Choose(int index);

protected:
    LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void Draw(const DRAWITEMSTRUCT& item) const;
    int IndexHolding(const std::string& directory) const;
    HICON PictureOf(const Drive& drive) const;

    TDirectoryListBox* dirList_ = nullptr;
    std::vector<Drive> drives_;
    std::vector<HICON> pictures_;  // one per drive, or null
    // Drive root -> the directory the list last held on that drive.
    std::map<std::wstring, std::string> lastDirectory_;
};

}  // namespace korvala::win32
