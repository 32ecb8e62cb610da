// The walk on Windows: attributes, reparse points, long paths and names outside the ANSI code
// page.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/current_directory.h"
#include "core/platform/windows/directory_tree.h"
#include "core/platform/windows/listing.h"
#include "core/scan_totals.h"
#include "tests/core/scan_fixture.h"
#include "tests/core/windows/fault_injecting_calls.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::ExpectedLines;
using testing::MaxPathCurrentDirectory;
using testing::Outcome;
using testing::Scan;
using testing::ScanTest;

TEST_F(ScanTest, HiddenSystemAndReadOnlyEntriesAreCountedLikeAnyOther) {
    tree_.Directory("hidden folder");
    tree_.File("hidden folder/inside", 3);
    tree_.File("system file", 5);
    tree_.File("read-only", 7);
    tree_.Attributes("hidden folder", FILE_ATTRIBUTE_HIDDEN);
    tree_.Attributes("system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    tree_.Attributes("read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const Outcome outcome = Scan(tree_.Root());
    EXPECT_EQ(outcome.Summary(), "complete items=5 files=3 folders=1 bytes=15 lines=4");
    EXPECT_EQ(outcome.lines, ExpectedLines(tree_.Root()));
}

TEST(ReparsePoints, NameSurrogatesAndUnknownTagsAreCountedButNotEntered) {
    constexpr DWORD kDirectory = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kReparse = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    const struct {
        const char* what;
        DWORD attributes;
        DWORD tag;
        bool countedButNotEntered;
    } cases[] = {
        {"a plain directory", kDirectory, 0, false},
        {"a junction or volume mount point", kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},
        {"a directory symbolic link", kReparse, IO_REPARSE_TAG_SYMLINK, true},
        // Wine lists a Unix symbolic link to a directory as 0x410 with a tag of 0.
        {"a reparse point that names no tag", kReparse, 0, true},
        {"a deduplicated directory", kReparse, IO_REPARSE_TAG_DEDUP, false},
        {"a cloud placeholder", kReparse, 0x9000001A, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCountedButNotEntered(EntryIdentity{c.attributes, c.tag}),
                  c.countedButNotEntered)
            << c.what;
    }
}

TEST_F(ScanTest, DirectorySymbolicLinkBackToTheRootIsCountedButNotEntered) {
    tree_.File("f", 2);
    const std::wstring link = WideFromUtf8(tree_.Path("back to the root"));
    CreateSymbolicLinkW(
        link.c_str(), WideFromUtf8(tree_.Root()).c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // Wine 8 answers CreateSymbolicLinkW with success and makes nothing, and takes no
        // junctions (FSCTL_SET_REPARSE_POINT fails with 50); real Windows needs the right to.
        GTEST_SKIP() << "this system made no directory symbolic link";
    }
    EXPECT_EQ(Scan(tree_.Root()).Summary(), "complete items=3 files=1 folders=1 bytes=2 lines=2");
}

TEST_F(ScanTest, TreeFarDeeperThanMaxPathIsWalkedToExactFigures) {
    // 150 levels of 20-character names: some 3,200 characters, far past MAX_PATH (260).
    const std::string name(20, 'n');
    tree_.Chain("", 150, 1, name);
    const Outcome outcome = Scan(tree_.Root());
    EXPECT_EQ(outcome.Summary(), "complete items=301 files=150 folders=150 bytes=150 lines=300");
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(ScanTest, NamesThatAPathWouldAlterAreEnteredAsThemselves) {
    // Outside the "\\?\" form "b." and "b " are taken for "b", and a device's name for the
    // device. Each holds a file of its own size, so entering a namesake changes the bytes.
    tree_.Directory("b");
    tree_.File("b/f", 1);
    const char* const names[] = {"b.", "b ", "b..", "CON", "nul", "aux.txt", "COM1", "LPT1.d"};
    std::int64_t bytes = 1;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string name = names[i];
        const std::int64_t size = 2 << i;
        tree_.Directory(name);
        tree_.Directory(name + "/inside");
        tree_.File(name + "/inside/f", size);
        bytes += size;
    }
    const Outcome outcome = Scan(tree_.Root());
    EXPECT_EQ(outcome.Summary(),
              "complete items=27 files=9 folders=17 bytes=" + std::to_string(bytes) + " lines=26");
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(ScanTest, NamesOutsideTheAnsiCodePageAreEnteredAndWrittenInUtf8) {
    // Greek, Cyrillic, Japanese and a snowman: no single ANSI code page holds them all.
    const std::string folder =
        "\u03a9\u03bc\u03ad\u03b3\u03b1 \u0444\u0430\u0439\u043b "
        "\u65e5\u672c \u2603";
    tree_.Directory(folder);
    tree_.Directory(folder + "/" + folder);
    tree_.File(folder + "/" + folder + "/\u2603", 9);
    const std::string root = tree_.Path(folder);
    const Outcome outcome = Scan(root);
    EXPECT_EQ(outcome.Summary(), "complete items=3 files=1 folders=1 bytes=9 lines=2");
    ASSERT_EQ(outcome.lines.size(), 2u);
    EXPECT_EQ(outcome.lines[0].rfind(root + "  1  files and folders    Size: ", 0), 0u);
    EXPECT_EQ(CurrentDirectory(), root);
}

// Windows refuses a current directory past MAX_PATH where Wine takes one, so the walk is run on
// calls that refuse it too: a root that deep is entered as the walk enters a level that deep.
TEST_F(ScanTest, RootFartherDownThanMaxPathIsWalkedWhereNoCurrentDirectoryMayBeThatLong) {
    const std::string name(20, 'n');
    tree_.Chain("", 30, 1, name);
    std::string deep = tree_.Root();
    for (int level = 0; level < 15; ++level) {
        deep += "\\" + name;
    }
    ASSERT_GT(deep.size(), std::size_t{MAX_PATH});
    const std::string startedIn = CurrentDirectory();
    const struct {
        std::string root;
        std::string summary;
        std::string endsIn;
    } cases[] = {
        {tree_.Root(), "complete items=61 files=30 folders=30 bytes=30 lines=60", tree_.Root()},
        // Below level 15: its file, and 15 levels with a file each.
        {deep, "complete items=32 files=16 folders=15 bytes=16 lines=31", startedIn},
        {deep + "\\", "complete items=32 files=16 folders=15 bytes=16 lines=31", startedIn},
        {deep + "\\missing", "error=File not found items=1 files=0 folders=0 bytes=0 lines=0",
         startedIn},
    };
    for (const auto& c : cases) {
        MaxPathCurrentDirectory calls;
        WindowsDirectoryTree tree(calls);
        ChangeDirectory(startedIn);
        const Outcome outcome = Scan(c.root, nullptr, &tree);
        EXPECT_EQ(outcome.Summary(), c.summary) << c.root;
        EXPECT_EQ(CurrentDirectory(), c.endsIn) << c.root;
        if (!outcome.lines.empty()) {
            EXPECT_EQ(outcome.lines[0].rfind(c.root + "  1  files and folders    Size: ", 0), 0u);
        }
    }
}

TEST_F(ScanTest, ScanRootLongerThanMaxPathIsNamedInFullWithoutBeingEntered) {
    const std::string name(20, 'n');
    tree_.Chain("", 15, 1, name);
    std::string deep = tree_.Root();
    for (int level = 0; level < 15; ++level) {
        deep += "\\" + name;
    }
    ChangeDirectory(tree_.Root());
    const struct {
        std::string path;
        std::string root;  // or the error
        std::string endsIn;
    } cases[] = {
        {".", tree_.Root(), tree_.Root()},
        {name, tree_.Path(name), tree_.Path(name)},
        {deep, deep, tree_.Path(name)},
        {deep + "\\", deep, tree_.Path(name)},
        // Relative to the current directory (the level entered above), through "..".
        {"..\\" + deep.substr(tree_.Root().size() + 1), deep, tree_.Path(name)},
        {deep + "\\missing", "File not found", tree_.Path(name)},
        {deep + "\\missing\\below", "Invalid filename", tree_.Path(name)},
    };
    for (const auto& c : cases) {
        std::string root;
        try {
            root = EnterScanRoot(c.path);
        } catch (const EInOutError& error) {
            root = error.what();
        }
        EXPECT_EQ(root, c.root) << c.path;
        EXPECT_EQ(CurrentDirectory(), c.endsIn) << c.path;
    }
}

}  // namespace
}  // namespace korvala
