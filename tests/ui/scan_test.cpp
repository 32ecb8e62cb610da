#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/current_directory.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using testing::ClickScan;
using testing::MainWindowTitle;
using testing::ModalSeen;
using testing::ProgramWindows;
using testing::TempTree;

// The caption a scan leaves: the line of its last counted entry.
std::string LastProgressLine(const std::string& root) {
    return ProgressCaption(root, ScanTotals.ItemCount - 1, ScanTotals.TotalSize, {});
}

// 512 + 1024 bytes in two files, one of them in a folder; names beginning with "." not counted.
void MakeSmallTree(const TempTree& tree) {
    tree.File("a.txt", 512);
    tree.Directory("sub");
    tree.File("sub/b.bin", 1024);
    tree.File(".profile", 100);
    tree.Directory(".cache");
    tree.File(".cache/c", 100);
}

TEST(Scan, ClickOnScanShowsTheResultsAndLeavesTheLastProgressLine) {
    const TempTree tree;
    MakeSmallTree(tree);
    const ProgramWindows windows(tree.Root());

    const ModalSeen seen = ClickScan();

    ASSERT_EQ(seen.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(seen.lines, QStringList({"1 folders ", "2 files 1536 bytes", "1.50 kilobytes",
                                       QString::fromLocal8Bit("In tree " + tree.Root())}));
    EXPECT_TRUE(seen.otherWindowsBlocked);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(ScanTotals.ItemCount, 4);
    EXPECT_EQ(MainWindowTitle(), LastProgressLine(tree.Root()));
    EXPECT_EQ(Form1->Caption(), QString::fromLocal8Bit(LastProgressLine(tree.Root())));
    EXPECT_EQ(CurrentDirectory(), tree.Root());
    // Still centred, and kept until the next showing.
    EXPECT_EQ(Form2->Memo1->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(Form2->Memo1->Lines(), seen.lines);
}

TEST(Scan, OfAnEmptyDirectoryShowsZerosAndKeepsTheCaption) {
    const TempTree tree;
    tree.File(".only-hidden", 5);
    const ProgramWindows windows(tree.Root());

    const ModalSeen seen = ClickScan();

    ASSERT_EQ(seen.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(seen.lines, QStringList({"0 folders ", "0 files 0 bytes", "0.00 kilobytes",
                                       QString::fromLocal8Bit("In tree " + tree.Root())}));
    EXPECT_EQ(MainWindowTitle(), "Korvala");
}

TEST(Scan, TwoInARowShowOnlyTheSecondScansLines) {
    const TempTree tree;
    MakeSmallTree(tree);
    tree.File("sub/deeper.txt", 2048);
    const ProgramWindows windows(tree.Root());

    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    const ScanStatistics first = ScanTotals;
    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(ScanTotals, first) << "the same tree scanned twice";

    Form1->DirectoryListBox1->SetDirectory(tree.Path("sub"));
    const ModalSeen seen = ClickScan();
    ASSERT_EQ(seen.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(seen.lines, QStringList({"0 folders ", "2 files 3072 bytes", "3.00 kilobytes",
                                       QString::fromLocal8Bit("In tree " + tree.Path("sub"))}));
    EXPECT_EQ(MainWindowTitle(), LastProgressLine(tree.Path("sub")));
}

// Qt would read "[*]" in a title as the place of a modified-document mark and drop it.
TEST(Scan, CaptionKeepsEveryCharacterOfTheRoot) {
    const TempTree tree;
    tree.Directory("a [*] b");
    tree.File("a [*] b/f", 3);
    const ProgramWindows windows(tree.Path("a [*] b"));

    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(MainWindowTitle(), tree.Path("a [*] b") + "  1  files and folders    Size: 3");
}

// A root whose only entry is a directory: its line comes first, and the directory is taken
// away before the walk enters it. The first line of a scan always becomes the caption at once.
TEST(ScanError, ShowsTheMessageKeepsTheFiguresAndTheNextScanStartsAfresh) {
    const TempTree tree;
    tree.Directory("doomed");
    tree.File("doomed/inside", 10);
    const ProgramWindows windows(tree.Root());
    const auto removeOnFirstLine =
        QObject::connect(Form1, &QWidget::windowTitleChanged, [&tree](const QString& title) {
            if (title.contains(QStringLiteral("  1  files"))) {
                std::rename(tree.Path("doomed").c_str(), tree.Path("gone").c_str());
            }
        });

    const ModalSeen seen = ClickScan();
    QObject::disconnect(removeOnFirstLine);

    ASSERT_EQ(seen.kind, ModalSeen::Kind::MessageBox) << "no results window";
    EXPECT_EQ(seen.text, "File not found.");
    EXPECT_EQ(seen.title, "Korvala");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList({"OK"}));
    EXPECT_TRUE(seen.otherWindowsBlocked);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form2->Memo1->Lines().isEmpty());
    EXPECT_EQ(ScanTotals.ItemCount, 2);
    EXPECT_EQ(ScanTotals.FolderCount, 1);
    EXPECT_EQ(ScanTotals.FileCount, 0);
    EXPECT_EQ(MainWindowTitle(), LastProgressLine(tree.Root()));
    EXPECT_TRUE(Form1->isEnabled());

    // Again, now that the directory is there under its new name: from zero.
    const ModalSeen again = ClickScan();
    ASSERT_EQ(again.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(ScanTotals.ItemCount, 3);
    EXPECT_EQ(ScanTotals.FolderCount, 1);
    EXPECT_EQ(ScanTotals.FileCount, 1);
    EXPECT_EQ(ScanTotals.FileBytes, 10);
}

// File modes only hold for an ordinary user: as root the test runs again without root.
TEST(ScanError, ADirectoryThatMayNotBeEnteredEndsTheScanWithAccessDenied) {
    if (testing::RunThisTestWithoutRoot()) {
        return;
    }
    const TempTree tree;
    tree.File("a.txt", 7);
    tree.Directory("locked");
    tree.File("locked/inner", 5);
    tree.Chmod("locked", 0);
    const ProgramWindows windows(tree.Root());

    const ModalSeen seen = ClickScan();

    ASSERT_EQ(seen.kind, ModalSeen::Kind::MessageBox);
    EXPECT_EQ(seen.text, "File access denied.");
    EXPECT_EQ(ScanTotals.FolderCount, 1);
    EXPECT_EQ(MainWindowTitle(), LastProgressLine(tree.Root()));

    tree.Chmod("locked", 0755);
    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(ScanTotals.FileCount, 2);
    EXPECT_EQ(ScanTotals.FileBytes, 12);
}

}  // namespace
}  // namespace korvala
