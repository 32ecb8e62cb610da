#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <oleacc.h>

#include "control.h"
#include "directory_lines.h"
#include "ui/shared/scan_sizes.h"

namespace korvala::win32 {

// Shows the path from the drive's root down to its current directory, then that directory's
// subdirectories (junctions, directory symbolic links and names beginning with "." among them),
// each line with a folder picture. Opening a line (double-click, or Enter on the selected line)
// enters that directory, which then is the list's as the line names it: a junction's line leads to
// the junction's path, as in Explorer, not to its target. Selecting a line changes nothing.
//
// Given a scan's sizes, each line of a directory of the scanned tree shows its subtree's bytes at
// its right, and a subdirectory's line a bar behind it in proportion to the largest of its
// siblings; its tooltip and its accessible description give the figures in full, or say why a
// line of the tree has none. The lines and their order are the same with sizes or without.
class TDirectoryListBox : public TControl {
public:
    // Starts at the process's current directory.
    TDirectoryListBox(TWinControl& parent, const design::TControlDesign& design, int itemHeight);
    ~TDirectoryListBox() override;
    TDirectoryListBox(const TDirectoryListBox&) = delete;
    TDirectoryListBox& operator=(const TDirectoryListBox&) = delete;

    // A full path as the system reports it, UTF-8: a drive root ends in the separator ("C:\"),
    // any other directory does not.
    const std::string& Directory() const { return directory_; }

    // Makes `path` the process's and then the list's current directory. Throws EInOutError when it
    // cannot be entered; the list then stays as it was.
    void SetDirectory(const std::string& path);

    // Called after the directory has changed.
    std::function<void()> OnChange;

    const std::vector<DirectoryLine>& Lines() const { return lines_; }

    // The sizes the lines show from now on, or none; shown at once, the lines as they were.
    void SetSizes(std::shared_ptr<const ScanSizes> sizes);
    bool HasSizes() const { return sizes_ != nullptr; }
    // What the line at `index` says of its size to a screen reader (its accessible
    // description), and in its tooltip; empty for a line that shows nothing.
    std::wstring Description(std::size_t index) const;
    std::wstring ToolTip(std::size_t index) const;
    // The list's accessible object, as screen readers get it, with a reference for the caller;
    // null when none can be made.
    IAccessible* Accessible();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // Once the process is in `directory`: makes it the list's.
    void ShowDirectory(std::string directory);
    void Fill();
    void OpenLine(int index);
    void Draw(const DRAWITEMSTRUCT& item) const;
    // Makes ready each line's size, from the sizes given, for the lines as they are now.
    void LookUpSizes();
    // The size of the line at `index`, looked up when first asked for; null without sizes.
    const LineSize* SizeOf(std::size_t index) const;
    // Shows the tooltip of the line under the mouse.
    void TrackToolTip(LPARAM point);
    LRESULT AccessibleObject(WPARAM wParam, LPARAM lParam);

    std::string directory_;
    std::vector<DirectoryLine> lines_;
    int indent_;
    std::shared_ptr<const ScanSizes> sizes_;
    mutable std::vector<std::optional<LineSize>> lineSizes_;  // beside lines_, with sizes
    std::int64_t largest_ = 0;  // the largest bytes of a subdirectory, by path
    HWND toolTip_ = nullptr;
    int toolTipLine_ = -1;
    std::wstring toolTipText_;
    IAccessible* accessible_ = nullptr;  // made when first asked for
};

}  // namespace korvala::win32
