#pragma once

#include <QListWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/shared/scan_sizes.h"

#include "control.h"

namespace korvala::components {

// Shows "/" and each folder down to its current directory, then that directory's subdirectories
// (links to directories and names beginning with "." among them). Opening a line (double-click, or
// Enter on the selected line) enters that directory; selecting a line changes nothing. Paths are
// kept as the system's bytes, and shown decoded.
//
// Given a scan's sizes, each line of a directory of the scanned tree shows its subtree's bytes at
// its right, and a subdirectory's line a bar behind it in proportion to the largest of its
// siblings; its tooltip and accessible description give the figures in full, or say why a line
// of the tree has none. The lines and their order are the same with sizes or without.
class TDirectoryListBox : public QListWidget, public TControl {
    Q_OBJECT

public:
    // Starts at the process's current directory.
    TDirectoryListBox(QWidget* parent, const TControlDesign& design, int itemHeight);
    // The lines go first: they ask the list for their sizes.
    ~TDirectoryListBox() override { clear(); }
    TDirectoryListBox(const TDirectoryListBox&) = delete;
    TDirectoryListBox& operator=(const TDirectoryListBox&) = delete;

    // A full path as the system reports it: "/" for the root, no other ends in "/".
    const std::string& Directory() const { return directory_; }

    // Makes `path` the process's and then the list's current directory. Throws EInOutError when it
    // cannot be entered; the list then stays as it was.
    void SetDirectory(const std::string& path);

    // The full path the line at `row` stands for.
    std::string PathOf(int row) const;

    // The sizes the lines show from now on, or none; shown at once, the lines as they were.
    void SetSizes(std::shared_ptr<const ScanSizes> sizes);
    bool HasSizes() const { return sizes_ != nullptr; }
    // What the line at `row` shows of the sizes, for one of the roles its line asks for: the
    // figure, the bar, the tooltip or the accessible description. None for another role.
    QVariant SizeData(int row, int role) const;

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
    // Makes ready what each line, of these paths in the list's order, shows of the sizes.
    void ShowSizes(const std::vector<std::string>& paths);

    std::string directory_;
    std::shared_ptr<const ScanSizes> sizes_;
    struct LineShown {
        QString figure;
        qint64 barBytes = -1;
        QString tip;
        QString description;
    };
    // What a line shows of the sizes: its figure, its bar (a subdirectory's), its tooltip and
    // accessible description; made when first asked for.
    const LineShown& Shown(std::size_t row) const;
    mutable std::vector<std::optional<LineShown>> shown_;  // by row, when there are sizes
    std::vector<std::string> paths_;                       // by row, when there are sizes
    std::int64_t largest_ = 0;  // the largest bytes of a subdirectory, by path
    int firstSubdirectoryRow_ = 0;
};

}  // namespace korvala::components
