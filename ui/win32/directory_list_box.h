#pragma once

#include <functional>
#include <string>
#include <vector>

#include "control.h"
#include "directory_lines.h"

namespace korvala::win32 {

// Shows the path from the drive's root down to its current directory, then that directory's
// subdirectories (junctions, directory symbolic links and names beginning with "." among them),
// each line with a folder picture. Opening a line (double-click, or Enter on the selected line)
// enters that directory, which then is the list's as the line names it: a junction's line leads to
// the junction's path, as in Explorer, not to its target. Selecting a line changes nothing.
class TDirectoryListBox : public TControl {
public:
    // Starts at the process's current directory.
    TDirectoryListBox(TWinControl& parent, const design::TControlDesign& design, int itemHeight);

    // A full path as the system reports it, UTF-8: a drive root ends in the separator ("C:\"),
    // any other directory does not.
    const std::string& Directory() const { return directory_; }

    // Makes `path` the process's and then the list's current directory. Throws EInOutError when it
    // cannot be entered; the list then stays as it was.
    void SetDirectory(const std::string& path);

    // Called after the directory has changed.
    std::function<void()> OnChange;

    const std::vector<DirectoryLine>& Lines() const { return lines_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Notification(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    // Once the process is in `directory`: makes it the list's.
    void ShowDirectory(std::string directory);
    void Fill();
    void OpenLine(int index);
    void Draw(const DRAWITEMSTRUCT& item) const;

    std::string directory_;
    std::vector<DirectoryLine> lines_;
    int indent_;
};

}  // namespace korvala::win32
