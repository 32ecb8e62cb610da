#include "drive_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QScopeGuard>

#include "core/platform/linux/mounted_file_systems.h"
#include "directory_list_box.h"

namespace korvala::components {

namespace {

bool Holds(const std::string& mountPoint, const std::string& directory) {
    return directory == mountPoint || IsBelow(directory, mountPoint);
}

QString DriveText(const Volume& drive) {
    QString mountPoint = QFile::decodeName(QByteArray::fromStdString(drive.Root));
    if (drive.Label.empty()) {
        return mountPoint;
    }
    return mountPoint + QStringLiteral(" [") +
           QFile::decodeName(QByteArray::fromStdString(drive.Label)) + QStringLiteral("]");
}

// Qt names a combo box on Linux after its current item and leaves its purpose to a label beside
// it; the selector has no label, so it carries its own name, and the drive is its value.
class AccessibleDriveSelector : public QAccessibleWidget {
public:
    explicit AccessibleDriveSelector(TDriveComboBox* selector)
        : QAccessibleWidget(selector, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return Selector()->currentText();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Selector()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction()) {
            // Through QComboBox, where it is public, so that the drives are read again first.
            static_cast<QComboBox*>(Selector())->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    TDriveComboBox* Selector() const { return static_cast<TDriveComboBox*>(widget()); }
};

QAccessibleInterface* AccessibleDriveSelectorOf(const QString& /*className*/, QObject* object) {
    auto* selector = dynamic_cast<TDriveComboBox*>(object);
    return selector != nullptr ? new AccessibleDriveSelector(selector) : nullptr;
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent, const TControlDesign& design)
    : QComboBox(parent), TControl(*this, design) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(AccessibleDriveSelectorOf);
        return true;
    }();
    static_cast<void>(accessibleInstalled);
    // The drive picture is shown pixel for pixel, as the folders' are.
    setIconSize(QPixmap(QStringLiteral(":/components/pictures/drive.xpm")).size());
    // A combo box is as high as its font needs; only its top and width come from the design.
    resize(width(), sizeHint().height());
    connect(this, &QComboBox::activated, this, &TDriveComboBox::Choose);
    Refresh();
}

void TDriveComboBox::SetDirList(TDirectoryListBox* dirList) {
    dirList_ = dirList;
    connect(dirList_, &TDirectoryListBox::DirectoryChanged, this, &TDriveComboBox::FollowDirList);
    FollowDirList();
}

void TDriveComboBox::Refresh() {
    clear();
    for (const Volume& drive : ListDrives()) {
        AddDrive(drive);
    }
    if (dirList_ != nullptr) {
        FollowDirList();
    }
}

void TDriveComboBox::AddDrive(const Volume& drive) {
    // With the drawing at twice the size beside it, for screens of two device pixels to the pixel.
    static const QIcon picture(QStringLiteral(":/components/pictures/drive.xpm"));
    addItem(picture, DriveText(drive), QByteArray::fromStdString(drive.Root));
}

std::string TDriveComboBox::Drive() const {
    return MountPointAt(currentIndex());
}

void TDriveComboBox::showPopup() {
    Refresh();
    QComboBox::showPopup();
}

void TDriveComboBox::Choose(int index) {
    if (dirList_ == nullptr || index < 0) {
        return;
    }
    const std::string mountPoint = MountPointAt(index);
    const auto last = lastDirectory_.find(mountPoint);
    const std::string directory = last != lastDirectory_.end() ? last->second : mountPoint;
    bool entered = false;
    // Whatever happens, the selector goes on showing the drive of the list's directory. A
    // remembered directory that can no longer be entered is forgotten, so that choosing the
    // drive again leads to its mount point.
    const auto followList = qScopeGuard([&] {
        if (!entered) {
            lastDirectory_.erase(mountPoint);
        }
        FollowDirList();
    });
    dirList_->SetDirectory(directory);
    entered = true;
}

void TDriveComboBox::FollowDirList() {
    const std::string& directory = dirList_->Directory();
    int index = IndexHolding(directory);
    if (index < 0 && !directory.empty()) {
        // The list's file system is offered whatever the drives are: the mount table leaves out
        // the one a chroot's root lies on.
        const std::string holder = FileSystemHolding(directory);
        if (!holder.empty()) {
            AddDrive({holder, ""});
            index = IndexHolding(directory);
        }
    }
    if (index >= 0) {
        lastDirectory_[MountPointAt(index)] = directory;
    }
    setCurrentIndex(index);
}

int TDriveComboBox::IndexHolding(const std::string& directory) const {
    int holder = -1;
    std::size_t longest = 0;
    for (int i = 0; i < count(); ++i) {
        const std::string mountPoint = MountPointAt(i);
        if (Holds(mountPoint, directory) && (holder < 0 || mountPoint.size() > longest)) {
            holder = i;
            longest = mountPoint.size();
        }
    }
    return holder;
}

std::string TDriveComboBox::MountPointAt(int index) const {
    return index >= 0 ? itemData(index).toByteArray().toStdString() : std::string();
}

}  // namespace korvala::components
