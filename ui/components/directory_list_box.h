#pragma once

#include <QListWidget>
#include <string>

#include "control.h"

namespace korvala::components {

// Shows "/" and each folder down to its current directory, then that directory's subdirectories
// (links to directories and names beginning with "." among them). Opening a line (double-click, or
// Enter on the selected line) enters that directory; selecting a line changes nothing. Paths are
// kept as the system's bytes, and shown decoded.
class TDirectoryListBox : public QListWidget, public TControl {
    Q_OBJECT

public:
    // Starts at the process's current directory.
    TDirectoryListBox(QWidget* parent, const TControlDesign& design, int itemHeight);

    // A full path as the system reports it: "/" for the root, no other ends in "/".
    const std::string& Directory() const { return directory_; }

    // Makes `path` the process's and then the list's current directory. Throws EInOutError when it
    // cannot be entered; the list then stays as it was.
    void SetDirectory(const std::string& path);

    // The full path the line at `row` stands for.
    std::string PathOf(int row) const;

signals:
    void DirectoryChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenIndex(const QModelIndex& index);
    // Enters the line's directory, which then is the list's as the line names it: a line that is
    // a symbolic link leads to the link's path, as `cd` in a shell does, not to where it points.
    void OpenRow(int row);
    // Once the process is in `directory`: makes it the list's.
    void ShowDirectory(std::string directory);
    void Fill();

    std::string directory_;
};

}  // namespace korvala::components
