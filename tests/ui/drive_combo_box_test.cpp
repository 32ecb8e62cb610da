#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtTest/QTest>
#include <fstream>

#include "core/current_directory.h"
#include "core/platform/linux/mounted_file_systems.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using components::TDirectoryListBox;
using components::TDriveComboBox;
using testing::ProgramWindows;
using testing::TempTree;

TEST(Drives, TheSystemsListHoldsTheListsDirectoryAndNoPseudoFileSystem) {
    const TempTree tree;
    const ProgramWindows windows(tree.Root());
    const TDriveComboBox& drives = *Form1->DriveComboBox1;

    ASSERT_GT(drives.count(), 0);
    const std::string drive = drives.Drive();
    ASSERT_FALSE(drive.empty());
    // The drive has to be a leading part of the list's directory, whatever file system the
    // temporary directory is on.
    EXPECT_EQ(tree.Root().compare(0, drive.size(), drive), 0) << drive;
    for (const Volume& mounted : BrowsableVolumes()) {
        EXPECT_NE(mounted.Root, "/proc");
        // rfind from position 0 can match only at the start, so this tests for a prefix: "/proc/x"
        // is refused, "/home/proc/" is not.
        EXPECT_NE(mounted.Root.rfind("/proc/", 0), 0u) << mounted.Root;
        EXPECT_NE(mounted.Root.rfind("/sys", 0), 0u) << mounted.Root;
    }
}

// The mount table of a chroot shows none of the file systems mounted outside it, and the one its
// root lies on is one of them: the selector offers that one all the same, as its mount point.
TEST(Drives, TheListsFileSystemIsOfferedWhereTheDrivesLeaveItOut) {
    const TempTree tree;
    tree.Directory("sub");
    const TempTree other;
    const ProgramWindows windows(tree.Root());
    TDriveComboBox& drives = *Form1->DriveComboBox1;
    drives.ListDrives = [] { return std::vector<Volume>{}; };
    drives.Refresh();

    ASSERT_EQ(drives.count(), 1);
    const std::string drive = drives.Drive();
    ASSERT_FALSE(drive.empty());
    EXPECT_EQ(drives.itemText(0), QString::fromStdString(drive));
    EXPECT_EQ(tree.Root().compare(0, drive.size(), drive), 0) << drive;
    struct stat treeStatus {};
    struct stat driveStatus {};
    ASSERT_EQ(stat(tree.Root().c_str(), &treeStatus), 0);
    ASSERT_EQ(stat(drive.c_str(), &driveStatus), 0);
    EXPECT_EQ(driveStatus.st_dev, treeStatus.st_dev);
    if (drive != "/") {
        struct stat aboveStatus {};
        ASSERT_EQ(stat((drive + "/..").c_str(), &aboveStatus), 0);
        EXPECT_NE(aboveStatus.st_dev, treeStatus.st_dev) << drive;
    }

    // Following the list within that file system adds nothing.
    Form1->DirectoryListBox1->SetDirectory(tree.Path("sub"));
    EXPECT_EQ(drives.count(), 1);
    EXPECT_EQ(drives.Drive(), drive);
}

// Two temporary directories stand in for two mounted file systems.
TEST(Drives, ChoosingOneGoesToTheDirectoryLastHeldOnItElseItsMountPoint) {
    // Both trees are declared before the windows and so are removed after the windows are
    // destroyed.
    const TempTree first;
    first.Directory("work");
    const TempTree second;
    second.Directory("photos");
    const ProgramWindows windows(first.Path("work"));
    TDriveComboBox& drives = *Form1->DriveComboBox1;
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    // The lambda refers to the trees by reference. Refresh has to follow, as the selector was
    // filled before the source was replaced.
    drives.ListDrives = [&] {
        return std::vector<Volume>{{first.Root(), ""}, {second.Root(), "HOLIDAYS"}};
    };
    drives.Refresh();
    ASSERT_EQ(drives.count(), 2);
    EXPECT_EQ(drives.itemText(1), QString::fromStdString(second.Root() + " [HOLIDAYS]"));
    EXPECT_EQ(drives.Drive(), first.Root());

    // On a closed combo box, Down picks the next entry at once, without opening the list.
    QTest::keyClick(&drives, Qt::Key_Down);
    EXPECT_EQ(drives.Drive(), second.Root());
    EXPECT_EQ(list.Directory(), second.Root());
    EXPECT_EQ(CurrentDirectory(), second.Root());

    // Moves within the second drive without touching the selector; the last step expects to come
    // back here.
    list.SetDirectory(second.Path("photos"));
    QTest::keyClick(&drives, Qt::Key_Up);
    EXPECT_EQ(drives.Drive(), first.Root());
    // Not the first drive's root: "work" was the list's directory when that drive was left.
    EXPECT_EQ(list.Directory(), first.Path("work"));
    EXPECT_EQ(CurrentDirectory(), first.Path("work"));

    QTest::keyClick(&drives, Qt::Key_Down);
    EXPECT_EQ(list.Directory(), second.Path("photos"));
}

// A remembered directory that has gone is reported once; the selector stays with the list, and
// the next choice leads to the mount point.
TEST(Drives, ARememberedDirectoryThatHasGoneIsForgotten) {
    const TempTree first;
    const TempTree second;
    second.Directory("gone");
    const ProgramWindows windows(first.Root());
    TDriveComboBox& drives = *Form1->DriveComboBox1;
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    drives.ListDrives = [&] {
        return std::vector<Volume>{{first.Root(), ""}, {second.Root(), ""}};
    };
    drives.Refresh();
    QTest::keyClick(&drives, Qt::Key_Down);
    list.SetDirectory(second.Path("gone"));
    // The list leaves "gone" before it is removed, so that only the remembered path is stale.
    QTest::keyClick(&drives, Qt::Key_Up);
    testing::RemoveTree(second.Path("gone"));

    {
        // Made before the key press, because the message box comes up while the key is being
        // handled. The block ends it before the next press, which should report nothing.
        const testing::ModalCloser closer;
        QTest::keyClick(&drives, Qt::Key_Down);
        ASSERT_EQ(closer.Seen().kind, testing::ModalSeen::Kind::MessageBox);
        EXPECT_EQ(closer.Seen().text, "File not found.");
    }
    EXPECT_EQ(list.Directory(), first.Root());
    EXPECT_EQ(drives.Drive(), first.Root());

    // Down has somewhere to go because the selector fell back to the first drive. This time it
    // leads to the root, as the stale path was dropped with the report.
    QTest::keyClick(&drives, Qt::Key_Down);
    EXPECT_EQ(list.Directory(), second.Root());
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path) << text;
}

TEST(MountedFileSystems, ReadsTheMountTableLeavingOutPseudoFileSystemsAndWhatLiesInThem) {
    const TempTree tree;
    tree.Directory("data disk");
    tree.Directory("usb");
    tree.Directory("labels");
    tree.File("sdb1");
    // The link's name is the label, with its blank as \x20, and its target is the device. The usb
    // mount below names the same device as its source, which gives it "MY STICK"; /dev/sda1 has no
    // link and so an empty label.
    tree.Symlink(tree.Path("sdb1"), "labels/MY\\x20STICK");
    const std::string dataDisk = tree.Path("data disk");
    // Mount points as the kernel writes them: a blank as \040.
    std::string escaped = dataDisk;
    escaped.replace(escaped.find(' '), 1, "\\040");
    // The mount point is the fifth field; the type and the source follow the lone dash.
    Write(tree.Path("mountinfo"),
          "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
          "23 22 0:40 / /proc/sys/fs/binfmt_misc rw - autofs systemd-1 rw\n"
          "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
          "40 28 8:1 / " +
              escaped +
              " rw - ext4 /dev/sda1 rw\n"
              "41 28 8:17 / " +
              tree.Path("usb") + " rw shared:1 - vfat " + tree.Path("sdb1") +
              " rw\n"
              "42 28 8:17 / " +
              tree.Path("sdb1") +
              " rw - vfat /dev/sdb1 rw\n"
              "43 28 8:2 / " +
              dataDisk.substr(0, dataDisk.size() - 1) +
              "/nowhere rw - ext4 x rw\n"
              "44 41 8:18 / " +
              tree.Path("usb") + " rw - vfat " + tree.Path("sdb1") + " rw\n");

    const std::vector<Volume> drives =
        MountedFileSystems(tree.Path("mountinfo"), tree.Path("labels"));

    // Not /proc nor what is mounted in it; not a file; not a path that does not exist; the usb
    // mount point once, though mounted twice.
    EXPECT_EQ(drives,
              (std::vector<Volume>{{"/", ""}, {dataDisk, ""}, {tree.Path("usb"), "MY STICK"}}));
}

}  // namespace
}  // namespace korvala
