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

// Each scan test runs with both walks: on one thread (--jobs 1) and on all cores (the default).
class Scan : public ::testing::TestWithParam<unsigned> {};
class ScanError : public ::testing::TestWithParam<unsigned> {};

std::string WalkName(const ::testing::TestParamInfo<unsigned>& info) {
    return info.param == 1 ? "OneThread" : "AllCores";
}

INSTANTIATE_TEST_SUITE_P(Jobs, Scan, ::testing::Values(1u, 0u), WalkName);
INSTANTIATE_TEST_SUITE_P(Jobs, ScanError, ::testing::Values(1u, 0u), WalkName);

// 512 + 1024 bytes in two files, one of them in a folder; names beginning with "." not counted.
void MakeSmallTree(const TempTree& tree) {
    tree.File("a.txt", 512);
    tree.Directory("sub");
    tree.File("sub/b.bin", 1024);
    tree.File(".profile", 100);
    tree.Directory(".cache");
    tree.File(".cache/c", 100);
}

TEST_P(Scan, ClickOnScanShowsTheResultsAndLeavesTheLastProgressLine) {
    const TempTree tree;
    MakeSmallTree(tree);
    const ProgramWindows windows(tree.Root(), GetParam());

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

TEST_P(Scan, OfAnEmptyDirectoryShowsZerosAndKeepsTheCaption) {
    const TempTree tree;
    tree.File(".only-hidden", 5);
    const ProgramWindows windows(tree.Root(), GetParam());

    const ModalSeen seen = ClickScan();

    ASSERT_EQ(seen.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(seen.lines, QStringList({"0 folders ", "0 files 0 bytes", "0.00 kilobytes",
                                       QString::fromLocal8Bit("In tree " + tree.Root())}));
    EXPECT_EQ(MainWindowTitle(), "Korvala");
}

TEST_P(Scan, TwoInARowShowOnlyTheSecondScansLines) {
    const TempTree tree;
    MakeSmallTree(tree);
    tree.File("sub/deeper.txt", 2048);
    const ProgramWindows windows(tree.Root(), GetParam());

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
TEST_P(Scan, CaptionKeepsEveryCharacterOfTheRoot) {
    const TempTree tree;
    tree.Directory("a [*] b");
    tree.File("a [*] b/f", 3);
    const ProgramWindows windows(tree.Path("a [*] b"), GetParam());

    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(MainWindowTitle(), tree.Path("a [*] b") + "  1  files and folders    Size: 3");
}

// A root whose only entry is a directory: its line comes first, and the directory is deleted
// before the walk enters it (renaming it would not do: it is open by then, and walked wherever it
// went). The first line of a scan always becomes the caption at once. Only the one-thread walk
// offers a line before it enters the directory.
TEST(ScanError, ShowsTheMessageKeepsTheFiguresAndTheNextScanStartsAfresh) {
    const TempTree tree;
    tree.Directory("doomed");
    tree.File("doomed/inside", 10);
    const ProgramWindows windows(tree.Root(), 1);
    const auto removeOnFirstLine =
        QObject::connect(Form1, &QWidget::windowTitleChanged, [&tree](const QString& title) {
            if (title.contains(QStringLiteral("  1  files"))) {
                std::remove(tree.Path("doomed/inside").c_str());
                std::remove(tree.Path("doomed").c_str());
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

    // Again, now that a directory is there again: from zero.
    tree.Directory("back");
    tree.File("back/inside", 10);
    const ModalSeen again = ClickScan();
    ASSERT_EQ(again.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(ScanTotals.ItemCount, 3);
    EXPECT_EQ(ScanTotals.FolderCount, 1);
    EXPECT_EQ(ScanTotals.FileCount, 1);
    EXPECT_EQ(ScanTotals.FileBytes, 10);
}

// File modes only hold for an ordinary user: as root the test runs again without root.
TEST_P(ScanError, ADirectoryThatMayNotBeEnteredEndsTheScanWithAccessDenied) {
    if (testing::RunThisTestWithoutRoot()) {
        return;
    }
    const TempTree tree;
    tree.File("a.txt", 7);
    tree.Directory("locked");
    tree.File("locked/inner", 5);
    tree.Chmod("locked", 0);
    const ProgramWindows windows(tree.Root(), GetParam());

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

// Workers meet the two directories in no fixed order; what a user sees must not depend on which
// one they met first. File modes only hold for an ordinary user.
TEST(ScanError, TwoDirectoriesThatMayNotBeEnteredGiveTheSameBoxAndCaptionForEveryJobCount) {
    if (testing::RunThisTestWithoutRoot()) {
        return;
    }
    const TempTree tree;
    for (const char* name : {"a", "b", "c", "d"}) {
        tree.Directory(name);
        for (int i = 0; i < 50; ++i) {
            tree.File(std::string(name) + "/f" + std::to_string(i), i);
        }
    }
    tree.Directory("b/closed");
    tree.Directory("d/closed");
    tree.Chmod("b/closed", 0);
    tree.Chmod("d/closed", 0);

    struct Seen {
        ModalSeen box;
        std::string caption;
        ScanStatistics totals;
    };
    const auto scan = [&tree](unsigned jobs) {
        const ProgramWindows windows(tree.Root(), jobs);
        const ModalSeen box = ClickScan();
        return Seen{box, MainWindowTitle(), ScanTotals};
    };
    const Seen oneThread = scan(1);
    ASSERT_EQ(oneThread.box.kind, ModalSeen::Kind::MessageBox);
    EXPECT_EQ(oneThread.box.text, "File access denied.");
    for (const unsigned jobs : {16u, 0u}) {
        SCOPED_TRACE(jobs);
        const Seen many = scan(jobs);
        ASSERT_EQ(many.box.kind, ModalSeen::Kind::MessageBox);
        EXPECT_EQ(many.box.text, oneThread.box.text);
        EXPECT_EQ(many.box.title, oneThread.box.title);
        EXPECT_EQ(many.box.icon, oneThread.box.icon);
        EXPECT_EQ(many.caption, oneThread.caption);
        EXPECT_EQ(many.totals, oneThread.totals);
    }
    tree.Chmod("b/closed", 0755);
    tree.Chmod("d/closed", 0755);
}

}  // namespace
}  // namespace korvala
