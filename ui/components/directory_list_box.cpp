#include "directory_list_box.h"

#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

#include "core/current_directory.h"
#include "core/platform/volumes.h"
#include "form.h"

namespace korvala::components {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;

// Draws each line indented by its depth below "/", every line as high as designed.
class IndentingDelegate : public QStyledItemDelegate {
public:
    IndentingDelegate(QObject* parent, int itemHeight, int indent)
        : QStyledItemDelegate(parent), itemHeight_(itemHeight), indent_(indent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * indent_);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return {natural.width() + index.data(LevelRole).toInt() * indent_, itemHeight_};
    }

private:
    int itemHeight_;
    int indent_;
};

std::string ChildPath(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent, const TControlDesign& design, int itemHeight)
    : QListWidget(parent), TControl(*this, design), directory_(CurrentDirectory()) {
    const DesignScale& scale = TForm::Of(parent)->Scale();
    const int height = scale.Scale(itemHeight);
    setItemDelegate(new IndentingDelegate(this, height, scale.Scale(10)));
    // The folder pictures are shown pixel for pixel.
    setIconSize(QPixmap(QStringLiteral(":/components/pictures/folder_open.xpm")).size());
    setUniformItemSizes(true);
    connect(this, &QListWidget::doubleClicked, this, &TDirectoryListBox::OpenIndex);
    Fill();
}

void TDirectoryListBox::SetDirectory(const std::string& path) {
    ChangeDirectory(path);
    ShowDirectory(CurrentDirectory());
}

void TDirectoryListBox::ShowDirectory(std::string directory) {
    directory_ = std::move(directory);
    Fill();
    emit DirectoryChanged();
}

std::string TDirectoryListBox::PathOf(int row) const {
    const QByteArray path = item(row)->data(PathRole).toByteArray();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        OpenRow(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::OpenIndex(const QModelIndex& index) {
    OpenRow(index.row());
}

void TDirectoryListBox::OpenRow(int row) {
    if (row < 0 || row >= count()) {
        return;
    }
    // Every line's path is the list's directory, a full path, cut short or with a name added: it
    // needs no asking the system again.
    std::string path = PathOf(row);
    ChangeDirectory(path);
    ShowDirectory(std::move(path));
}

void TDirectoryListBox::Fill() {
    // Each with its drawing at twice the size, for screens of two device pixels to the pixel.
    static const QIcon openFolder(QStringLiteral(":/components/pictures/folder_open.xpm"));
    static const QIcon closedFolder(QStringLiteral(":/components/pictures/folder_closed.xpm"));
    // Made whole before it is added: Qt looks a line that changes in the list up among all the
    // lines, which made filling the list take time by the square of its length.
    const auto addLine = [this](const std::string& path, const QString& text, int level,
                                const QIcon& icon) {
        auto* line = new QListWidgetItem(icon, text);
        line->setData(PathRole, Bytes(path));
        line->setData(LevelRole, level);
        addItem(line);
    };

    clear();
    addLine("/", QStringLiteral("/"), 0, openFolder);
    int level = 0;
    std::string path;
    for (std::size_t begin = 1; begin < directory_.size();) {
        const std::size_t end = std::min(directory_.find('/', begin), directory_.size());
        path = directory_.substr(0, end);
        addLine(path, QFile::decodeName(Bytes(directory_.substr(begin, end - begin))), ++level,
                openFolder);
        begin = end + 1;
    }
    const int currentRow = count() - 1;

    // Each name is decoded once, not at every comparison of the sort.
    struct Subdirectory {
        std::string name;
        QString text;
    };
    std::vector<Subdirectory> subdirectories;
    for (std::string& name : SubdirectoryNames(directory_)) {
        QString text = QFile::decodeName(Bytes(name));
        subdirectories.push_back({std::move(name), std::move(text)});
    }
    std::sort(subdirectories.begin(), subdirectories.end(),
              [](const Subdirectory& a, const Subdirectory& b) {
                  const int order = a.text.compare(b.text, Qt::CaseInsensitive);
                  return order != 0 ? order < 0 : a.name < b.name;
              });
    for (const Subdirectory& subdirectory : subdirectories) {
        addLine(ChildPath(directory_, subdirectory.name), subdirectory.text, level + 1,
                closedFolder);
    }
    setCurrentRow(currentRow);
}

}  // namespace korvala::components
