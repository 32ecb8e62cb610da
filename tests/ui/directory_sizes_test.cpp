#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "components/application.h"
#include "core/platform/path_identity.h"
#include "core/scan_totals.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "ui/shared/size_texts.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using components::TDirectoryListBox;
using testing::ClickScan;
using testing::MainWindowTitle;
using testing::ModalSeen;
using testing::ProgramWindows;
using testing::TempTree;

int RowOf(const TDirectoryListBox& list, const std::string& path) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.PathOf(row) == path) {
            return row;
        }
    }
    return -1;
}

// What the line of `path` tells a screen reader, as the toolkit's accessibility hands it on.
QString DescriptionOf(const TDirectoryListBox& list, const std::string& path) {
    const int row = RowOf(list, path);
    if (row < 0) {
        return QStringLiteral("no line");
    }
    QString description = list.item(row)->data(Qt::AccessibleDescriptionRole).toString();
    // Made afresh: with no screen reader about, the toolkit does not follow the lines' changes in
    // the interfaces it made before.
    auto* widget = const_cast<TDirectoryListBox*>(&list);
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    EXPECT_TRUE(accessible != nullptr && accessible->tableInterface() != nullptr);
    if (accessible != nullptr && accessible->tableInterface() != nullptr) {
        QAccessibleInterface* cell = accessible->tableInterface()->cellAt(row, 0);
        EXPECT_NE(cell, nullptr);
        if (cell != nullptr) {
            EXPECT_EQ(cell->text(QAccessible::Description), description);
        }
    }
    return description;
}

QString ToolTipOf(const TDirectoryListBox& list, const std::string& path) {
    const int row = RowOf(list, path);
    return row < 0 ? QStringLiteral("no line") : list.item(row)->data(Qt::ToolTipRole).toString();
}

// Each directory's figures as `korvala-scan --depth 2 ROOT` gives them (its "depth" lines: bytes,
// files, folders, path), as the description says them: the command line's measure of each line.
std::map<std::string, QString> DepthFigures(const std::string& root) {
    const testing::ProgramRun run = testing::RunProgram(KORVALA_SCAN, {"--depth", "2", root});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::map<std::string, QString> figures;
    std::istringstream lines(run.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        std::string path;
        DirectoryFigures below;
        fields >> kind >> below.bytes >> below.files >> below.folders;
        if (kind != "depth" || !std::getline(fields >> std::ws, path)) {
            continue;
        }
        figures[path] = QString::fromStdString(
            LineSizeText(LineSize::Of(below), components::Application->NumberSeparators,
                         DirectorySizes::DefaultBudget));
    }
    return figures;
}

// 10 bytes at the top, 4000 below "big" (1000 of them in "big/inner"), 100 in "small"; a
// directory whose name begins with "." and a link to "big", neither of them entered.
void MakeTree(const TempTree& tree) {
    tree.File("e", 10);
    tree.Directory("big");
    tree.File("big/a", 3000);
    tree.Directory("big/inner");
    tree.File("big/inner/b", 1000);
    tree.Directory("small");
    tree.File("small/c", 100);
    tree.Directory(".dot");
    tree.File(".dot/d", 50);
    tree.Symlink("big", "link");
}

// The sizes given to the list as a walk of MakeTree's tree would give them, with the identities
// read from the disk: the list on its own, whatever the walk.
std::shared_ptr<ScanSizes> SizesByHand(const TempTree& tree) {
    auto sizes = std::make_unique<DirectorySizes>();
    const auto enter = [&](const std::string& relative, const std::string& name) {
        const PathIdentity identity =
            IdentifyPath(relative.empty() ? tree.Root() : tree.Path(relative));
        sizes->EnterDirectory(EntryFacts{.name = name,
                                         .kind = EntryKind::Directory,
                                         .inode = identity.inode,
                                         .fileSystem = 0,
                                         .bytesCounted = false});
    };
    const auto file = [&](const std::string& name, std::int64_t size) {
        sizes->Entry(EntryFacts{.name = name, .apparentSize = size});
    };
    enter("", tree.Root());
    file("e", 10);
    enter("big", "big");
    file("a", 3000);
    enter("big/inner", "inner");
    file("b", 1000);
    sizes->LeaveDirectory();
    sizes->LeaveDirectory();
    enter("small", "small");
    file("c", 100);
    sizes->LeaveDirectory();
    sizes->LeaveDirectory();
    return std::make_shared<ScanSizes>(std::move(sizes), std::chrono::system_clock::now());
}

TEST(ListSizes, ShowTheFiguresTheyAreGiven) {
    const TempTree tree;
    MakeTree(tree);
    const ProgramWindows windows(tree.Root(), 1);
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    list.SetSizes(SizesByHand(tree));

    EXPECT_EQ(DescriptionOf(list, tree.Root()), "4,110 bytes in 4 files and 3 folders");
    EXPECT_EQ(DescriptionOf(list, tree.Path("big")), "4,000 bytes in 2 files and 1 folder");
    EXPECT_EQ(DescriptionOf(list, tree.Path("small")), "100 bytes in 1 file and 0 folders");
    EXPECT_TRUE(ToolTipOf(list, tree.Root())
                    .startsWith("4,110 bytes in 4 files and 3 folders\n10 bytes in the files "
                                "directly in it\nScanned "));
    EXPECT_EQ(DescriptionOf(list, tree.Path("link")),
              "No size: a link, which the scan did not follow");
    list.SetSizes(nullptr);
    EXPECT_EQ(DescriptionOf(list, tree.Root()), "");
}

class ListSizes : public ::testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Jobs, ListSizes, ::testing::Values(1u, 0u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == 1 ? "OneThread" : "AllCores";
                         });

TEST_P(ListSizes, ShowEachLineOfTheScannedTreeWithItsFiguresAtTheRootAndOneLevelDown) {
    const TempTree tree;
    MakeTree(tree);
    std::map<std::string, QString> depth = DepthFigures(tree.Root());
    ASSERT_EQ(depth.size(), 4U) << "the root, big, big/inner and small";
    const QString expectedRoot = depth[tree.Root()];
    const QString expectedBig = depth[tree.Path("big")];
    const QString expectedInner = depth[tree.Path("big/inner")];
    const QString expectedSmall = depth[tree.Path("small")];
    const ProgramWindows windows(tree.Root(), GetParam());
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    for (int row = 0; row < list.count(); ++row) {
        EXPECT_FALSE(list.item(row)->data(Qt::AccessibleDescriptionRole).isValid()) << row;
        EXPECT_FALSE(list.item(row)->data(Qt::ToolTipRole).isValid()) << row;
    }

    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    const ScanStatistics scanned = ScanTotals;
    const std::string caption = MainWindowTitle();

    EXPECT_EQ(DescriptionOf(list, tree.Root()), expectedRoot);
    EXPECT_EQ(DescriptionOf(list, tree.Path("big")), expectedBig);
    EXPECT_EQ(DescriptionOf(list, tree.Path("small")), expectedSmall);
    // The current directory's tooltip also has the bytes directly in it: "e" and the link's.
    const std::int64_t direct = scanned.FileBytes - 4100;
    EXPECT_TRUE(ToolTipOf(list, tree.Root())
                    .startsWith(expectedRoot + "\n" + QString::number(direct) +
                                " bytes in the files directly in it\nScanned "))
        << ToolTipOf(list, tree.Root()).toStdString();
    EXPECT_TRUE(DescriptionOf(list, tree.Path(".dot")).contains("names beginning with \".\""));
    EXPECT_TRUE(DescriptionOf(list, tree.Path("link")).contains("a link"));
    // Above the root: as before any scan.
    EXPECT_EQ(DescriptionOf(list, "/"), "");
    EXPECT_EQ(ToolTipOf(list, "/"), "");

    // Opened: the next level's figures, from the same scan, without walking again.
    list.SetDirectory(tree.Path("big"));
    EXPECT_EQ(DescriptionOf(list, tree.Path("big/inner")), expectedInner);
    EXPECT_EQ(DescriptionOf(list, tree.Path("big")).left(expectedBig.size()), expectedBig);
    EXPECT_EQ(DescriptionOf(list, tree.Root()), expectedRoot);
    EXPECT_EQ(ScanTotals, scanned);
    EXPECT_EQ(MainWindowTitle(), caption);

    // Out of the tree: the root is still a directory of it, its neighbours are not.
    const std::string parent = tree.Root().substr(0, tree.Root().rfind('/'));
    list.SetDirectory(parent);
    EXPECT_EQ(DescriptionOf(list, tree.Root()), expectedRoot);
    EXPECT_EQ(DescriptionOf(list, parent), "");
    list.SetDirectory(tree.Root());
    EXPECT_EQ(DescriptionOf(list, tree.Path("big")), expectedBig);
}

TEST_P(ListSizes, SayWhenADirectoryIsNotTheOneScannedOrIsNew) {
    const TempTree tree;
    MakeTree(tree);
    const ProgramWindows windows(tree.Root(), GetParam());
    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    // Put aside, so that its number is not given to the one that takes its place.
    ASSERT_EQ(std::rename(tree.Path("small").c_str(), tree.Path("aside").c_str()), 0);
    tree.Directory("small");
    tree.Directory("new");

    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    list.SetDirectory(tree.Root());
    EXPECT_TRUE(DescriptionOf(list, tree.Path("small")).contains("not the directory the scan"));
    EXPECT_TRUE(DescriptionOf(list, tree.Path("new")).contains("made since the scan"));
    EXPECT_TRUE(DescriptionOf(list, tree.Path("aside")).contains("made since the scan"));
}

// The root's only entry is a directory, deleted before the walk enters it: the scan fails, and
// leaves no sizes, not even the last scan's.
TEST(ListSizes, NoneAfterAScanThatFailed) {
    const TempTree tree;
    tree.Directory("doomed");
    tree.File("doomed/inside", 10);
    const ProgramWindows windows(tree.Root(), 1);
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    ASSERT_TRUE(list.HasSizes());

    const auto removeOnFirstLine =
        QObject::connect(Form1, &QWidget::windowTitleChanged, [&tree](const QString& title) {
            if (title.contains(QStringLiteral("  1  files"))) {
                std::remove(tree.Path("doomed/inside").c_str());
                std::remove(tree.Path("doomed").c_str());
            }
        });
    const ModalSeen seen = ClickScan();
    QObject::disconnect(removeOnFirstLine);

    ASSERT_EQ(seen.kind, ModalSeen::Kind::MessageBox);
    EXPECT_FALSE(list.HasSizes());
    for (int row = 0; row < list.count(); ++row) {
        EXPECT_FALSE(list.item(row)->data(Qt::AccessibleDescriptionRole).isValid()) << row;
    }
}

// The bar of the largest subdirectory runs across its line; that of one 40 times smaller does
// not reach a tenth of it, and nothing is drawn there before a scan.
TEST(ListSizes, DrawABarInProportionToTheLargestSibling) {
    const TempTree tree;
    MakeTree(tree);
    const ProgramWindows windows(tree.Root(), 1);
    TDirectoryListBox& list = *Form1->DirectoryListBox1;
    const auto pixelAt = [&list](const std::string& path, double share) {
        const QRect line = list.visualItemRect(list.item(RowOf(list, path)));
        const QImage image = list.viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>((line.left() + line.width() * share) * ratio),
                                static_cast<int>(line.center().y() * ratio));
    };
    list.setCurrentRow(RowOf(list, "/"));
    const QColor before = pixelAt(tree.Path("big"), 0.6);

    ASSERT_EQ(ClickScan().kind, ModalSeen::Kind::ResultsWindow);
    list.setCurrentRow(RowOf(list, "/"));

    EXPECT_NE(pixelAt(tree.Path("big"), 0.6), before);
    EXPECT_EQ(pixelAt(tree.Path("small"), 0.6), before);
    EXPECT_EQ(pixelAt(tree.Path(".dot"), 0.6), before);
}

}  // namespace
}  // namespace korvala
