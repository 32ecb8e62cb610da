#include "directory_list_box.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "application.h"
#include "core/current_directory.h"
#include "core/platform/volumes.h"
#include "data_size_text.h"
#include "form.h"
#include "ui/shared/bar_colour.h"
#include "ui/shared/size_texts.h"

namespace korvala::components {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
// The short form of a line's size, shown at its right; empty for a line without one.
constexpr int FigureRole = Qt::UserRole + 2;
// A subdirectory's bytes and the largest of its siblings', for its bar; none on other lines.
constexpr int BarBytesRole = Qt::UserRole + 3;
constexpr int BarLargestRole = Qt::UserRole + 4;

Rgb ToRgb(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// Draws each line indented by its depth below "/", every line as high as designed; a line with a
// size shows it at its right, over its bar.
class IndentingDelegate : public QStyledItemDelegate {
public:
    IndentingDelegate(QObject* parent, int itemHeight, int indent)
        : QStyledItemDelegate(parent), itemHeight_(itemHeight), indent_(indent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * indent_);
        const QString figure = index.data(FigureRole).toString();
        if (figure.isEmpty()) {
            QStyledItemDelegate::paint(painter, indented, index);
            return;
        }
        PaintSized(painter, indented, index, figure);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        return {natural.width() + index.data(LevelRole).toInt() * indent_, itemHeight_};
    }

private:
    // The line's background (the selection's included), then its bar, then its picture and name
    // over them with the selection's colour left out, then the figure.
    void PaintSized(QPainter* painter, const QStyleOptionViewItem& indented,
                    const QModelIndex& index, const QString& figure) const {
        QStyleOptionViewItem line = indented;
        initStyleOption(&line, index);
        const QWidget* widget = line.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        const bool selected = (line.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group =
            (line.state & QStyle::State_Enabled) == 0  ? QPalette::Disabled
            : (line.state & QStyle::State_Active) != 0 ? QPalette::Active
                                                       : QPalette::Inactive;
        const QColor background =
            line.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QColor text =
            line.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor accent =
            line.palette.color(group, selected ? QPalette::Base : QPalette::Highlight);

        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &line, painter, widget);
        const QVariant bytes = index.data(BarBytesRole);
        if (bytes.isValid()) {
            const int width = BarWidth(bytes.toLongLong(), index.data(BarLargestRole).toLongLong(),
                                       line.rect.width());
            const Rgb bar = BarColour(ToRgb(background), ToRgb(text), ToRgb(accent));
            painter->fillRect(
                QRect(line.rect.left(), line.rect.top() + 1, width, line.rect.height() - 2),
                QColor(bar.red, bar.green, bar.blue));
        }

        const int margin = line.fontMetrics.horizontalAdvance(QLatin1Char(' '));
        const int figureWidth = line.fontMetrics.horizontalAdvance(figure) + margin;
        QStyleOptionViewItem over = line;
        over.rect.setRight(line.rect.right() - figureWidth);
        over.backgroundBrush = Qt::NoBrush;
        over.state &= ~QStyle::State_HasFocus;
        for (const QPalette::ColorGroup g :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            over.palette.setColor(g, QPalette::Highlight, Qt::transparent);
        }
        style->drawControl(QStyle::CE_ItemViewItem, &over, painter, widget);

        painter->save();
        painter->setPen(text);
        painter->setFont(line.font);
        const QRect figureRect(line.rect.right() - figureWidth, line.rect.top(),
                               figureWidth - margin / 2, line.rect.height());
        painter->drawText(figureRect, Qt::AlignRight | Qt::AlignVCenter, figure);
        painter->restore();

        if ((line.state & QStyle::State_HasFocus) != 0) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(line);
            focus.backgroundColor = background;
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    int itemHeight_;
    int indent_;
};

// A line that asks its list for what it shows of the sizes, so that new sizes change no line's
// own data: Qt looks each changed line up among all of them.
class DirectoryLineItem : public QListWidgetItem {
public:
    DirectoryLineItem(const TDirectoryListBox& list, int row, const QIcon& icon,
                      const QString& text)
        : QListWidgetItem(icon, text), list_(list), row_(row) {}

    QVariant data(int role) const override {
        switch (role) {
            case FigureRole:
            case BarBytesRole:
            case BarLargestRole:
            case Qt::ToolTipRole:
            case Qt::AccessibleDescriptionRole:
                return list_.SizeData(row_, role);
            default:
                return QListWidgetItem::data(role);
        }
    }

private:
    const TDirectoryListBox& list_;
    int row_;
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

void TDirectoryListBox::SetSizes(std::shared_ptr<const ScanSizes> sizes) {
    if (sizes == nullptr && sizes_ == nullptr) {
        return;
    }
    sizes_ = std::move(sizes);
    // The lines as they are, their sizes changed in place: no listing, and the selection and the
    // scrolling stay.
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count()));
    for (int row = 0; row < count(); ++row) {
        paths.push_back(PathOf(row));
    }
    ShowSizes(paths);
    if (count() > 0) {
        emit model()->dataChanged(model()->index(0, 0), model()->index(count() - 1, 0));
    }
    viewport()->update();
}

QVariant TDirectoryListBox::SizeData(int row, int role) const {
    if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) {
        return {};
    }
    const LineShown& line = Shown(static_cast<std::size_t>(row));
    switch (role) {
        case FigureRole:
            return line.figure;
        case BarBytesRole:
            return line.barBytes >= 0 ? QVariant(line.barBytes) : QVariant();
        case BarLargestRole:
            return qint64{largest_};
        case Qt::ToolTipRole:
            return line.tip.isEmpty() ? QVariant() : QVariant(line.tip);
        case Qt::AccessibleDescriptionRole:
            return line.description.isEmpty() ? QVariant() : QVariant(line.description);
        default:
            return {};
    }
}

void TDirectoryListBox::ShowSizes(const std::vector<std::string>& paths) {
    shown_.clear();
    paths_.clear();
    largest_ = 0;
    if (sizes_ == nullptr) {
        return;
    }
    // Each line's own is made when it is first asked for (drawn, pointed at, read), so that
    // showing the sizes of a directory of many subdirectories costs what the lines on the screen
    // cost; the bars need the largest beforehand.
    paths_ = paths;
    shown_.resize(paths.size());
    for (std::size_t row = static_cast<std::size_t>(firstSubdirectoryRow_); row < paths.size();
         ++row) {
        largest_ = std::max(largest_, sizes_->BytesByPath(paths[row]));
    }
}

const TDirectoryListBox::LineShown& TDirectoryListBox::Shown(std::size_t row) const {
    std::optional<LineShown>& shown = shown_[row];
    if (shown) {
        return *shown;
    }
    shown.emplace();
    const LineSize size = sizes_->Look(paths_[row]);
    const auto current = static_cast<std::size_t>(firstSubdirectoryRow_ - 1);
    const Separators& separators = Application->NumberSeparators;
    const std::string text = LineSizeText(size, separators, sizes_->Budget());
    std::string tip = text;
    if (size.state == LineSize::State::Sized) {
        const QLocale locale;
        shown->figure = DataSizeText(size.figures.bytes, locale);
        if (row > current) {
            shown->barBytes = size.figures.bytes;
        }
        if (row == current) {
            const QDateTime made = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    sizes_->Made().time_since_epoch())
                    .count());
            tip += "\n" +
                   CurrentDirectoryText(size, separators,
                                        locale.toString(made, QLocale::ShortFormat).toStdString());
        }
    }
    shown->tip = QString::fromStdString(tip);
    shown->description = QString::fromStdString(text);
    return *shown;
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
    // lines, which made filling the list take time by the square of its length. Owned by the
    // list once added, as all of them are before this returns.
    std::vector<QListWidgetItem*> lines;
    std::vector<std::string> paths;
    const auto addLine = [this, &lines, &paths](const std::string& path, const QString& text,
                                                int level, const QIcon& icon) {
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the list owns it once added.
        auto* line = new DirectoryLineItem(*this, static_cast<int>(lines.size()), icon, text);
        line->setData(PathRole, Bytes(path));
        line->setData(LevelRole, level);
        lines.push_back(line);
        paths.push_back(path);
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
    const int currentRow = static_cast<int>(lines.size()) - 1;
    firstSubdirectoryRow_ = currentRow + 1;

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
    // The sizes with the lines, so that no repaint shows the one without the other.
    ShowSizes(paths);
    for (QListWidgetItem* line : lines) {
        addItem(line);
    }
    setCurrentRow(currentRow);
}

}  // namespace korvala::components
