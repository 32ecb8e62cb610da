#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtTest/QTest>

#include "core/current_directory.h"
#include "tests/support/temp_tree.h"
#include "ui_test_environment.h"

namespace korvala {
namespace {

using components::TDirectoryListBox;
using testing::ClickScan;
using testing::ModalCloser;
using testing::ModalSeen;
using testing::ProgramWindows;
using testing::TempTree;

// "caf" and a Latin-1 e acute: not valid UTF-8.
const std::string NonUtf8Name = "caf\xe9";

QStringList Texts(const TDirectoryListBox& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) {
        texts << list.item(row)->text();
    }
    return texts;
}

int RowOf(const TDirectoryListBox& list, const std::string& path) {
    for (int row = 0; row < list.count(); ++row) {
        if (list.PathOf(row) == path) {
            return row;
        }
    }
    return -1;
}

// The lines for `directory`: "/", each folder down to it, then `subdirectories`.
QStringList LinesFor(const std::string& directory, const QStringList& subdirectories) {
    QStringList lines = QFile::decodeName(QByteArray::fromStdString(directory))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    lines.prepend(QStringLiteral("/"));
    return lines + subdirectories;
}

class DirectoryList : public ::testing::Test {
protected:
    DirectoryList() {
        tree_.Directory("beta");
        tree_.Directory("beta/inside");
        tree_.Directory("Alpha");
        tree_.Directory(NonUtf8Name);
        tree_.Directory(".hidden");
        tree_.File("file.txt", 1);
        tree_.Symlink("beta", "link-to-beta");
        windows_ = std::make_unique<ProgramWindows>(tree_.Root());
        list_ = Form1->DirectoryListBox1;
    }

    TempTree tree_;
    std::unique_ptr<ProgramWindows> windows_;
    TDirectoryListBox* list_ = nullptr;
};

TEST_F(DirectoryList, ShowsThePathDownToItsDirectoryThenItsSubdirectories) {
    // Hidden names and links to directories too: the walk does not count the one nor follow the
    // other, but the list is how a user gets to them.
    const QString decoded = QFile::decodeName(QByteArray::fromStdString(NonUtf8Name));
    EXPECT_EQ(Texts(*list_),
              LinesFor(tree_.Root(), {".hidden", "Alpha", "beta", decoded, "link-to-beta"}));
    EXPECT_EQ(list_->PathOf(0), "/");
    EXPECT_EQ(list_->PathOf(RowOf(*list_, tree_.Path(NonUtf8Name))), tree_.Path(NonUtf8Name));
    // The current directory's line is the selected one.
    EXPECT_EQ(list_->PathOf(list_->currentRow()), tree_.Root());
}

// Qt looks a line that changes up among all the lines of the list, and a line made with the list
// as its parent changes as it is made, before it is in the list: a directory of 100,000
// subdirectories took seconds to open that way. Each line is whole before it joins the list.
TEST_F(DirectoryList, EachLineIsWholeBeforeItJoinsTheList) {
    int changes = 0;
    QObject::connect(list_->model(), &QAbstractItemModel::dataChanged, [&changes] { ++changes; });

    list_->SetDirectory(tree_.Root());

    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list_->PathOf(list_->currentRow()), tree_.Root());
}

TEST_F(DirectoryList, SelectingALineChangesNothing) {
    const int row = RowOf(*list_, tree_.Path("beta"));
    ASSERT_GE(row, 0);
    const QRect line = list_->visualItemRect(list_->item(row));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, line.center());
    QTest::keyClick(list_, Qt::Key_Down);

    EXPECT_NE(list_->currentRow(), RowOf(*list_, tree_.Root()));
    EXPECT_EQ(list_->Directory(), tree_.Root());
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(DirectoryList, EnterOpensTheSelectedLineEvenWhenItsNameIsNotUtf8) {
    list_->setCurrentRow(RowOf(*list_, tree_.Path(NonUtf8Name)));
    QTest::keyClick(list_, Qt::Key_Return);

    EXPECT_EQ(list_->Directory(), tree_.Path(NonUtf8Name));
    EXPECT_EQ(CurrentDirectory(), tree_.Path(NonUtf8Name));
    EXPECT_EQ(Texts(*list_), LinesFor(tree_.Path(NonUtf8Name), {}));
}

TEST_F(DirectoryList, OpeningALinkGoesToTheLinksPathAndUpFromThereToItsParent) {
    const std::string link = tree_.Path("link-to-beta");
    list_->setCurrentRow(RowOf(*list_, link));
    QTest::keyClick(list_, Qt::Key_Return);

    // As a shell's `cd` shows it: the path the user opened, listing what the link leads to; the
    // process is where the system put it.
    EXPECT_EQ(list_->Directory(), link);
    EXPECT_EQ(CurrentDirectory(), tree_.Path("beta"));
    EXPECT_EQ(Texts(*list_), LinesFor(link, {"inside"}));
    // Scanned there and named so.
    const ModalSeen seen = ClickScan();
    ASSERT_EQ(seen.kind, ModalSeen::Kind::ResultsWindow);
    EXPECT_EQ(seen.lines,
              QStringList({"1 folders ", "0 files 0 bytes", "0.00 kilobytes",
                           QFile::decodeName(QByteArray::fromStdString("In tree " + link))}));

    list_->setCurrentRow(RowOf(*list_, tree_.Root()));
    QTest::keyClick(list_, Qt::Key_Return);
    EXPECT_EQ(list_->Directory(), tree_.Root());
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(DirectoryList, DoubleClickOpensALineAboveOrBelow) {
    const auto doubleClick = [this](const std::string& path) {
        const int row = RowOf(*list_, path);
        ASSERT_GE(row, 0) << path;
        const QRect line = list_->visualItemRect(list_->item(row));
        // As a mouse makes it: a click, then a second press that comes as a double-click.
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, line.center());
    };

    doubleClick(tree_.Path("beta"));
    EXPECT_EQ(list_->Directory(), tree_.Path("beta"));
    EXPECT_EQ(CurrentDirectory(), tree_.Path("beta"));

    doubleClick("/");
    EXPECT_EQ(list_->Directory(), "/");
    EXPECT_EQ(CurrentDirectory(), "/");
    EXPECT_EQ(Texts(*list_).front(), "/");
}

TEST_F(DirectoryList, ALineThatCannotBeEnteredIsReportedAndTheListStays) {
    const int row = RowOf(*list_, tree_.Path("Alpha"));
    ASSERT_GE(row, 0);
    ASSERT_EQ(::rmdir(tree_.Path("Alpha").c_str()), 0);
    const QStringList before = Texts(*list_);

    list_->setCurrentRow(row);
    const ModalCloser closer;
    QTest::keyClick(list_, Qt::Key_Return);

    ASSERT_EQ(closer.Seen().kind, ModalSeen::Kind::MessageBox);
    EXPECT_EQ(closer.Seen().text, "File not found.");
    EXPECT_EQ(list_->Directory(), tree_.Root());
    EXPECT_EQ(Texts(*list_), before);
}

}  // namespace
}  // namespace korvala
