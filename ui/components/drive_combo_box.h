#pragma once

#include <QComboBox>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "control.h"
#include "core/platform/volumes.h"

namespace korvala::components {

class TDirectoryListBox;

// Lists the mounted file systems a user can browse, each as its mount point with its label where
// it has one, and shows the one that holds its directory list's directory, which it offers too
// where the drives leave it out. Choosing one makes that
// file system's current directory the list's: the directory the list last held on it, else its
// mount point.
class TDriveComboBox : public QComboBox, public TControl {
public:
    TDriveComboBox(QWidget* parent, const TControlDesign& design);

    // Where the drives come from; the system's volumes unless replaced.
    std::function<std::vector<Volume>()> ListDrives = [] { return BrowsableVolumes(); };

    // The list this selector steers and follows.
    void SetDirList(TDirectoryListBox* dirList);

    // Reads the drives again, keeping the one that holds the list's directory selected.
    void Refresh();

    // The mount point of the selected drive; empty when none is.
    std::string Drive() const;

protected:
    // Drives come and go; the list is read again each time it opens.
    void showPopup() override;

private:
    void AddDrive(const Volume& drive);
    void Choose(int index);
    void FollowDirList();
    int IndexHolding(const std::string& directory) const;
    std::string MountPointAt(int index) const;

    TDirectoryListBox* dirList_ = nullptr;
    // Mount point -> the directory the list last held on that file system.
    std::map<std::string, std::string> lastDirectory_;
};

}  // namespace korvala::components
