// The walk's behaviour on every system: what is counted, in which order, and how it ends.

#include "core/scan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "tests/core/fault_injecting_tree.h"
#include "tests/core/scan_fixture.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::ExpectedLines;
using testing::FaultInjectingTree;
using testing::kSeparators;
using testing::Outcome;
using testing::Scan;
using testing::ScanTest;
using testing::TempTree;

TEST_F(ScanTest, CountsFilesAndFoldersOnceDepthFirstInListingOrder) {
    tree_.Directory("a");
    tree_.File("a/x", 3);
    tree_.Directory("a/y");
    tree_.File("a/y/z", 5);
    tree_.File("b", 7);
    tree_.File("a.b", 2);
    tree_.File("empty");
    tree_.File(".profile", 100);  // names with a leading "." are skipped
    tree_.Directory(".cache");
    tree_.File(".cache/inside", 1000);

    const Outcome outcome = Scan(tree_.Root());

    // The root itself counts as one item, so seven entries give items=8 but lines=7. The bytes are
    // those of files alone: 3 + 5 + 7 + 2 + 0 = 17.
    EXPECT_EQ(outcome.Summary(), "complete items=8 files=5 folders=2 bytes=17 lines=7");
    // The listing order is the system's choice, so the expected lines come from a second,
    // independent listing of the unchanged tree. Their running total also includes the
    // directories' own sizes, which the summary's bytes leave out.
    EXPECT_EQ(outcome.lines, ExpectedLines(tree_.Root()));
    EXPECT_EQ(CurrentDirectory(), tree_.Root());  // back at the root after a complete walk
}

TEST_F(ScanTest, RootWithOnlyDotNamesReportsNothing) {
    tree_.File(".profile", 10);
    tree_.Directory(".cache");
    EXPECT_EQ(Scan(tree_.Root()).Summary(), "complete items=1 files=0 folders=0 bytes=0 lines=0");
    // Summary prints FileBytes, so the total that includes directory sizes has to be checked on
    // its own.
    EXPECT_EQ(ScanTotals.TotalSize, 0);
}

TEST_F(ScanTest, FileAndEmptyDirectoryAreReportedAsFirstAndSecond) {
    tree_.File("ten", 10);
    tree_.Directory("empty");
    const Outcome outcome = Scan(tree_.Root());
    EXPECT_EQ(outcome.Summary(), "complete items=3 files=1 folders=1 bytes=10 lines=2");
    EXPECT_EQ(outcome.lines, ExpectedLines(tree_.Root()));
}

TEST_F(ScanTest, SecondScanStartsFromZeroAndGivesTheSameFigures) {
    tree_.Directory("d");
    tree_.File("d/f", 123);
    const Outcome first = Scan(tree_.Root());
    const Outcome second = Scan(tree_.Root());
    // The figures live in the global ScanTotals. If they were carried over, the second scan would
    // end at items=5 and bytes=246.
    EXPECT_EQ(first.totals, second.totals);
    EXPECT_EQ(first.lines, second.lines);
    EXPECT_EQ(second.Summary(), "complete items=3 files=1 folders=1 bytes=123 lines=2");
}

TEST_F(ScanTest, RootThatCannotBeEnteredEndsTheScanBeforeAnyEntry) {
    tree_.File("file");
    const struct {
        std::string root;
        const char* error;
    } cases[] = {
        {tree_.Path("missing"), "File not found"},
#ifdef _WIN32
        // The system's own numbers: 2, 3 and, for a file, 267 (ERROR_DIRECTORY).
        {tree_.Path("missing/below"), "Invalid filename"},
        {tree_.Path("file"), "I/O error 267"},
#else
        {tree_.Path("file"), "Invalid filename"},
#endif
    };
    for (const auto& c : cases) {
        const Outcome outcome = Scan(c.root);
        EXPECT_EQ(outcome.Summary(),
                  std::string("error=") + c.error + " items=1 files=0 folders=0 bytes=0 lines=0")
            << c.root;
        // Scan fills in the path only from an EInOutError, so this also checks the type of the
        // exception.
        EXPECT_EQ(outcome.path, c.root);  // the error names the root as it was given
    }
}

TEST_F(ScanTest, DirectoryGoneBetweenItsListingAndItsEntryStopsTheScan) {
    tree_.Directory("gone");
    // The hook runs inside the walk, after an entry is counted and reported but before a directory
    // is entered. With a single entry in the root, ordinal 1 must be "gone".
    const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
        if (ordinal == 1) {  // counted and reported, not yet entered
            tree_.Remove("gone");
        }
    });
    EXPECT_EQ(outcome.Summary(), "error=File not found items=2 files=0 folders=1 bytes=0 lines=1");
    EXPECT_EQ(outcome.path, tree_.Path("gone"));
}

TEST_F(ScanTest, KeepingGoingLeavesOutADirectoryGoneBeforeItsEntryAndWalksOn) {
    tree_.Directory("gone");
    tree_.File("gone/x", 100);
    tree_.Directory("d");
    tree_.File("d/y", 2);
    tree_.File("f", 3);
    // The ordinal of "gone" in the walk: after the entries listed before it, and d's one file
    // when d comes first.
    int ordinal = 1;
    // This relies on the iterator listing the root in the same order as the walk. If the order is
    // d, f, gone, the ordinal becomes 1 + 2 + 1 = 4; if "gone" comes first, it stays 1.
    for (const auto& entry : std::filesystem::directory_iterator(tree_.Root())) {
        const std::string name = entry.path().filename().string();
        if (name == "gone") {
            break;
        }
        ordinal += name == "d" ? 2 : 1;
    }
    // Passing this list is what makes the scan keep going; without it the same failure ends the
    // scan, as in the test above.
    SkippedDirectories skipped;
    const Outcome outcome = Scan(
        tree_.Root(),
        [&](std::string_view, int shown) {
            if (shown == ordinal) {  // counted and reported, not yet entered
                // The file goes first, so that the directory is empty when it is removed.
                tree_.Remove("gone/x");
                tree_.Remove("gone");
            }
        },
        nullptr, &skipped);
    // "gone" was listed, so it is counted, then cannot be entered; the rest is walked whole, and
    // the walk ends back at the root.
    EXPECT_EQ(outcome.Summary(), "complete items=5 files=2 folders=2 bytes=5 lines=4");
    // The 100 bytes of "gone/x" are missing from the sum above, as its directory was never listed:
    // 2 + 3 = 5.
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].Path(), tree_.Path("gone"));
    EXPECT_EQ(skipped[0].what(), std::string("File not found"));
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(ScanTest, FilesOfTwoGibibytesAndMoreAddTheirWholeLength) {
    // The operand is widened before the shift, because 8 << 30 does not fit in a 32-bit int. The
    // result, 8,589,934,592 bytes, is 8,388,608 KiB.
    constexpr std::int64_t kEightGiB = std::int64_t{8} << 30;
    tree_.File("sparse", kEightGiB);
    EXPECT_EQ(Scan(tree_.Root()).Summary(),
              "complete items=2 files=1 folders=0 bytes=" + std::to_string(kEightGiB) + " lines=1");
    EXPECT_EQ(ResultLines(0, 1, ScanTotals.FileBytes, "/", kSeparators)[2],
              "8,388,608.00 kilobytes");
}

TEST_F(ScanTest, CounterOrSumAtItsLimitOverflowsOnTheNextEntry) {
    tree_.File("f", 10);
    tree_.Directory("d");
    // Each preset puts one figure at or near its limit and leaves the others at their defaults, so
    // the overflow can come only from that figure. The folder is there for FolderCount, and the
    // file's 10 bytes exceed the 5 left in either sum.
    const std::function<void(ScanStatistics&)> presets[] = {
        [](ScanStatistics& t) { t.ItemCount = INT32_MAX; },
        [](ScanStatistics& t) { t.FileCount = INT32_MAX; },
        [](ScanStatistics& t) { t.FolderCount = INT32_MAX; },
        [](ScanStatistics& t) { t.FileBytes = INT64_MAX - 5; },
        [](ScanStatistics& t) { t.TotalSize = INT64_MAX - 5; },
    };
    for (std::size_t i = 0; i < std::size(presets); ++i) {
        ScanTotals = ScanStatistics{};
        presets[i](ScanTotals);
        // MakeTree is called directly, since a whole scan starts from zero and would wipe out the
        // preset. Entering the root, otherwise part of the scan, is therefore done here, and again
        // for every preset.
        ChangeDirectory(tree_.Root());
        EXPECT_THROW(MakeTree(tree_.Root(), nullptr, kSeparators), EIntOverflow) << "preset " << i;
    }
}

// The system's error numbers for the conditions the cases below inject.
#ifdef _WIN32
constexpr int kIoError = 1117;  // ERROR_IO_DEVICE
constexpr int kNotFound = 2;
constexpr int kTooManyOpen = 4;
constexpr int kAccessDenied = 5;
#else
// The numbers differ between systems, but the cases below expect the same message for the same
// condition on both.
constexpr int kIoError = EIO;
constexpr int kNotFound = ENOENT;
constexpr int kTooManyOpen = EMFILE;
constexpr int kAccessDenied = EACCES;
#endif

TEST_F(ScanTest, FailuresOfTheDirectoryTreeEndTheScanWithTheirErrorAndTheFiguresSoFar) {
    using Operation = FaultInjectingTree::Operation;
    tree_.Directory("a");
    tree_.File("a/x", 1);
    tree_.Directory("b");
    tree_.File("b/y", 2);
    // This condition has no wording of its own: the message carries the system's number, so the
    // expected text is built from the constant.
    const std::string io = "I/O error " + std::to_string(kIoError);
    const struct {
        Operation operation;
        // The call of that operation at which the failure sets in, counted from 1 over the whole
        // walk and not per directory: the third Next comes after one directory and the file inside
        // it.
        int first;
        int error;
        // The start of the expected summary. Where either "a" or "b" may be listed first, it stops
        // at "bytes=", because their files differ in size (1 and 2) and the lines after that are
        // not compared.
        std::string summary;
    } cases[] = {
        {Operation::EnterRoot, 1, kNotFound,
         "error=File not found items=1 files=0 folders=0 bytes=0 lines=0"},
        {Operation::ListCurrent, 1, kTooManyOpen,
         "error=Too many open files items=1 files=0 folders=0 bytes=0 lines=0"},
        // A listing cut short after the first directory and its file.
        {Operation::Next, 3, kIoError, "error=" + io + " items=3 files=1 folders=1 bytes="},
        {Operation::Enter, 1, kAccessDenied,
         "error=File access denied items=2 files=0 folders=1 bytes=0 lines=1"},
        {Operation::Leave, 1, kNotFound, "error=File not found items=3 files=1 folders=1 bytes="},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so that no calls counted in an earlier case bring the failure
        // forward.
        FaultInjectingTree tree(c.operation, c.first, c.error);
        const Outcome outcome = Scan(tree_.Root(), nullptr, &tree);
        EXPECT_EQ(outcome.errorCode, c.error) << c.summary;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(outcome.Summary().rfind(c.summary, 0), 0u) << outcome.Summary();
    }
}

}  // namespace
}  // namespace korvala
