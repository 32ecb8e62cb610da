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
    // Made anew, as opening a line makes them, with the selected line and the scrolling kept.
    const int selected = currentRow();
    const int scrolled = verticalScrollBar()->value();
    Fill();
    if (selected >= 0 && selected < count()) {
        setCurrentRow(selected);
    }
    verticalScrollBar()->setValue(scrolled);
}

void TDirectoryListBox::ShowSizes(const std::vector<QListWidgetItem*>& lines) const {
    if (sizes_ == nullptr) {
        return;
    }
    const auto current = static_cast<std::size_t>(firstSubdirectoryRow_ - 1);
    std::vector<LineSize> sizes;
    std::int64_t largest = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const QByteArray path = lines[row]->data(PathRole).toByteArray();
        sizes.push_back(sizes_->Look(path.toStdString()));
        if (row > current && sizes.back().state == LineSize::State::Sized) {
            largest = std::max(largest, sizes.back().figures.bytes);
        }
    }
    const Separators& separators = Application->NumberSeparators;
    const QLocale locale;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const LineSize& size = sizes[row];
        QListWidgetItem* line = lines[row];
        const std::string text = LineSizeText(size, separators, sizes_->Budget());
        std::string tip = text;
        if (size.state == LineSize::State::Sized) {
            line->setData(FigureRole, DataSizeText(size.figures.bytes, locale));
            if (row > current) {
                line->setData(BarBytesRole, qint64{size.figures.bytes});
                line->setData(BarLargestRole, qint64{largest});
            }
            if (row == current) {
                const QDateTime made = QDateTime::fromMSecsSinceEpoch(
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        sizes_->Made().time_since_epoch())
                        .count());
                tip += "\n" + CurrentDirectoryText(
                                  size, separators,
                                  locale.toString(made, QLocale::ShortFormat).toStdString());
            }
        }
        if (!text.empty()) {
            line->setData(Qt::ToolTipRole, QString::fromStdString(tip));
            line->setData(Qt::AccessibleDescriptionRole, QString::fromStdString(text));
        }
    }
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
    const auto addLine = [&lines](const std::string& path, const QString& text, int level,
                                  const QIcon& icon) {
        auto* line = new QListWidgetItem(icon, text);  // NOLINT(cppcoreguidelines-owning-memory)
        line->setData(PathRole, Bytes(path));
        line->setData(LevelRole, level);
        lines.push_back(line);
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
    ShowSizes(lines);
    for (QListWidgetItem* line : lines) {
        addItem(line);
    }
    setCurrentRow(currentRow);
}

}  // namespace korvala::components
