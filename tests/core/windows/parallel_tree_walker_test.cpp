// The Windows parallel walk against the one-thread walk: the same figures, the same last line, the
// same errors and, under every counting rule, the same entries in the same order, on the Windows
// fixtures (attributes, long paths, names a path would alter, sizes past 4 GiB, a junction), and
// the current directory never moved.

#include "core/platform/windows/parallel_tree_walker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/windows/directory_tree.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/core/recorded_stream.h"
#include "tests/core/windows/fault_injecting_calls.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::Describe;
using testing::FaultInjectingCalls;
using testing::RecordingSink;
using testing::TempTree;

const Separators kSeparators{".", ","};
constexpr unsigned kManyWorkers = 16;

// What a scan ended with, as one line: the error, or the figures and the last progress line.
// The one-thread walk reports every entry and the parallel one only some, so only the last line
// of each can be the same.
std::string Summary(const std::function<void(const ProgressSink&)>& scan) {
    std::string last;
    const ProgressSink sink = [&](std::string_view line) { last = line; };
    try {
        scan(sink);
    } catch (const Exception& error) {
        return std::string("error=") + error.what();
    }
    const ScanStatistics& t = ScanTotals;
    return "complete items=" + std::to_string(t.ItemCount) +
           " files=" + std::to_string(t.FileCount) + " folders=" + std::to_string(t.FolderCount) +
           " bytes=" + std::to_string(t.FileBytes) + " total=" + std::to_string(t.TotalSize) +
           " last=" + last;
}

std::string OneThread(const std::string& root, FileCalls& calls = SystemFileCalls()) {
    const std::string startedIn = CurrentDirectory();
    std::string summary = Summary([&](const ProgressSink& sink) {
        WindowsDirectoryTree tree(calls);
        RunScan(root, sink, kSeparators, tree);
    });
    ChangeDirectory(startedIn);
    return summary;
}

// The parallel walk, which must leave the current directory where it was.
std::string Parallel(const std::string& root, unsigned workers = kManyWorkers,
                     FileCalls& calls = SystemFileCalls()) {
    const std::string startedIn = CurrentDirectory();
    std::string summary = Summary([&](const ProgressSink& sink) {
        RunParallelScan(root, workers, sink, kSeparators, calls);
    });
    const std::string endedIn = CurrentDirectory();
    return endedIn == startedIn ? summary : summary + " moved to " + endedIn;
}

// The rules a breakdown may count by: each alone, and all at once.
const CountingRule kRules[] = {
    CountingRule{},
    CountingRule{.allNames = true},
    CountingRule{.oneFileSystem = true},
    CountingRule{.diskUsage = true},
    CountingRule{.allNames = true, .oneFileSystem = true, .diskUsage = true},
};

std::string RuleName(const CountingRule& rule) {
    return std::string("rule") + (rule.allNames ? " all" : "") + (rule.oneFileSystem ? " -x" : "") +
           (rule.diskUsage ? " du" : "");
}

// A walk that reports its entries, as lines: every call of the sink, then each directory left
// out, then how it ended (Summary).
using EntryWalk = std::function<void(const ProgressSink&, const ScanOptions&, SkippedDirectories*)>;
std::vector<std::string> Entries(const EntryWalk& walk, const CountingRule& rule, bool keepGoing) {
    RecordingSink sink;
    SkippedDirectories skipped;
    const ScanOptions options{.counting = rule, .entries = &sink};
    const std::string summary = Summary([&](const ProgressSink& progress) {
        walk(progress, options, keepGoing ? &skipped : nullptr);
    });
    std::vector<std::string> lines = Describe(sink.calls);
    for (const EInOutError& error : skipped) {
        lines.push_back(std::string("left out ") + error.Path() + ": " + error.what());
    }
    lines.push_back(summary);
    return lines;
}

std::vector<std::string> OneThreadEntries(const std::string& root, const CountingRule& rule,
                                          FileCalls& calls = SystemFileCalls(),
                                          bool keepGoing = false) {
    const std::string startedIn = CurrentDirectory();
    std::vector<std::string> lines = Entries(
        [&](const ProgressSink& sink, const ScanOptions& options, SkippedDirectories* skipped) {
            WindowsDirectoryTree tree(calls);
            RunScan(root, sink, kSeparators, tree, skipped, options);
        },
        rule, keepGoing);
    ChangeDirectory(startedIn);
    return lines;
}

// The parallel walk's, with the ordered stage holding `heldBudget` bytes ahead of their turn;
// `spilled` receives how many records it wrote to its temporary file.
std::vector<std::string> ParallelEntries(const std::string& root, unsigned workers,
                                         const CountingRule& rule,
                                         FileCalls& calls = SystemFileCalls(),
                                         bool keepGoing = false,
                                         std::size_t heldBudget = OrderedEntries::kHeldBudget,
                                         std::size_t* spilled = nullptr) {
    const std::string startedIn = CurrentDirectory();
    std::vector<std::string> lines = Entries(
        [&](const ProgressSink& sink, const ScanOptions& options, SkippedDirectories* skipped) {
            ScanTotals = ScanStatistics{};
            ScanTotals.ItemCount = 1;
            ParallelTreeWalker walker(root, workers, sink, kSeparators, ScanTotals, calls);
            walker.Count(options, heldBudget);
            if (skipped != nullptr) {
                walker.KeepGoing(*skipped);
            }
            // Read also when the walk fails.
            struct Spilled {
                ParallelTreeWalker& walker;
                std::size_t* into;
                ~Spilled() {
                    if (into != nullptr) {
                        *into = walker.SpilledRecords();
                    }
                }
            } const note{walker, spilled};
            walker.Walk();
        },
        rule, keepGoing);
    if (CurrentDirectory() != startedIn) {
        lines.push_back("moved to " + CurrentDirectory());
    }
    return lines;
}

struct Fixture {
    const char* name;
    std::function<void(const TempTree&)> make;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

void MakeAttributes(const TempTree& tree) {
    tree.Directory("hidden folder");
    tree.File("hidden folder/inside", 3);
    tree.File("system file", 5);
    tree.File("read-only", 7);
    tree.File("a.b", 2);
    tree.File("empty");
    tree.File(".profile", 100);
    tree.Directory(".cache");
    tree.File(".cache/inside", 1000);
    tree.Directory("only-dots");
    tree.File("only-dots/.hidden", 9);
    tree.Attributes("hidden folder", FILE_ATTRIBUTE_HIDDEN);
    tree.Attributes("system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    tree.Attributes("read-only", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
}

// Far past MAX_PATH (260): 150 levels of 20-character names, and beside them a bushy part
// whose directories lie past it too, so that long paths are handed over between workers.
void MakeLongPaths(const TempTree& tree) {
    const std::string name(20, 'n');
    tree.Chain("", 150, 1, name);
    std::string deep = name;
    for (int level = 1; level < 14; ++level) {
        deep += "/" + name;
    }
    for (int i = 0; i < 8; ++i) {
        const std::string branch = deep + "/b" + std::to_string(i);
        tree.Directory(branch);
        for (int j = 0; j < 4; ++j) {
            tree.Directory(branch + "/c" + std::to_string(j));
            tree.File(branch + "/c" + std::to_string(j) + "/f", i * 10 + j);
        }
    }
}

// Outside the "\\?\" form "b." and "b " are taken for "b", and a device's name for the device.
// Each holds a file of its own size, so entering a namesake changes the bytes.
void MakeNamesAPathWouldAlter(const TempTree& tree) {
    tree.Directory("b");
    tree.File("b/f", 1);
    const char* const names[] = {"b.", "b ", "b..", "CON", "nul", "aux.txt", "COM1", "LPT1.d"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string name = names[i];
        tree.Directory(name);
        tree.Directory(name + "/inside");
        tree.File(name + "/inside/f", 2 << i);
    }
}

// Sizes whose high 32 bits are not 0, in several directories: sparse files cost no disk.
void MakeSizesPastFourGibibytes(const TempTree& tree) {
    tree.File("four GiB and one", (std::int64_t{4} << 30) + 1);
    tree.Directory("a");
    tree.File("a/eight GiB", std::int64_t{8} << 30);
    tree.Directory("b");
    tree.File("b/five GiB and a bit", (std::int64_t{5} << 30) + 12345);
    tree.File("b/small", 10);
}

// Enough directories at several depths that the workers hand many of them over.
void MakeBushy(const TempTree& tree) {
    for (int i = 0; i < 12; ++i) {
        const std::string a = "d" + std::to_string(i);
        tree.Directory(a);
        for (int j = 0; j < 12; ++j) {
            const std::string b = a + "/e" + std::to_string(j);
            tree.Directory(b);
            tree.File(b + "/f", i * 100 + j);
            for (int k = 0; k < 3; ++k) {
                tree.Directory(b + "/g" + std::to_string(k));
                tree.File(b + "/g" + std::to_string(k) + "/h", k + 1);
            }
        }
        tree.Chain(a, 40, 2);
    }
}

void MakeNamesOutsideTheAnsiCodePage(const TempTree& tree) {
    const std::string folder =
        "\u03a9\u03bc\u03ad\u03b3\u03b1 \u0444\u0430\u0439\u043b \u65e5\u672c";
    tree.Directory(folder);
    tree.Directory(folder + "/\u2603");
    tree.File(folder + "/\u2603/\u2603", 9);
}

class ParallelFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(ParallelFixtureTest, GivesTheFiguresAndLastLineOfTheOneThreadWalk) {
    const TempTree tree;
    GetParam().make(tree);
    const std::string one = OneThread(tree.Root());
    EXPECT_EQ(one.rfind("complete", 0), 0u) << one;
    for (const unsigned workers : {2U, kManyWorkers}) {
        EXPECT_EQ(Parallel(tree.Root(), workers), one) << workers << " workers";
    }
}

TEST_P(ParallelFixtureTest, GivesTheEntriesOfTheOneThreadWalkInItsOrderUnderEveryRule) {
    const TempTree tree;
    GetParam().make(tree);
    for (const CountingRule& rule : kRules) {
        const std::vector<std::string> one = OneThreadEntries(tree.Root(), rule);
        EXPECT_EQ(one.back().rfind("complete", 0), 0u) << one.back();
        for (const unsigned workers : {2U, kManyWorkers}) {
            EXPECT_EQ(ParallelEntries(tree.Root(), workers, rule), one)
                << RuleName(rule) << ", " << workers << " workers";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ParallelFixtureTest,
    ::testing::Values(Fixture{"Empty", [](const TempTree&) {}},
                      Fixture{"FileAndEmptyDirectory",
                              [](const TempTree& t) {
                                  t.File("ten", 10);
                                  t.Directory("empty");
                              }},
                      Fixture{"Attributes", MakeAttributes}, Fixture{"LongPaths", MakeLongPaths},
                      Fixture{"NamesAPathWouldAlter", MakeNamesAPathWouldAlter},
                      Fixture{"SizesPastFourGibibytes", MakeSizesPastFourGibibytes},
                      Fixture{"Bushy", MakeBushy},
                      Fixture{"NamesOutsideTheAnsiCodePage", MakeNamesOutsideTheAnsiCodePage}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

TEST(ParallelWalk, RootFartherDownThanMaxPathAndRelativeRootsAreWalkedAsTheOneThreadWalkDoes) {
    const TempTree tree;
    MakeLongPaths(tree);
    std::string deep = tree.Root();
    for (int level = 0; level < 20; ++level) {
        deep += "\\" + std::string(20, 'n');
    }
    ASSERT_GT(deep.size(), std::size_t{MAX_PATH});
    // Below level 20 of the chain: its file, and 130 levels with a file each.
    const std::string one = OneThread(deep);
    EXPECT_EQ(one.rfind("complete items=262 files=131 folders=130 bytes=131 ", 0), 0u) << one;
    EXPECT_NE(one.find(" last=" + deep + "  261  files and folders    Size: "), std::string::npos)
        << one;
    EXPECT_EQ(Parallel(deep), one);
    // A root named relative to the current directory, with a trailing separator.
    const std::string startedIn = CurrentDirectory();
    ChangeDirectory(tree.Root());
    const std::string relative = std::string(20, 'n') + "\\";
    EXPECT_EQ(Parallel(relative), OneThread(relative));
    ChangeDirectory(startedIn);
}

TEST(ParallelWalk, FailuresEndTheScanWithTheErrorTheOneThreadWalkGives) {
    using Operation = FaultInjectingCalls::Operation;
    const TempTree tree;
    MakeBushy(tree);
    tree.Directory("d3/e4/g1/locked");
    tree.File("d3/e4/g1/locked/x", 1);
    const struct {
        const char* what;
        Operation operation;
        const wchar_t* name;
        DWORD error;
        int first;
        const char* result;
    } cases[] = {
        {"a directory that may not be entered", Operation::Enter, L"locked", ERROR_ACCESS_DENIED, 1,
         "error=File access denied"},
        {"one that is gone", Operation::Enter, L"e7", ERROR_FILE_NOT_FOUND, 1,
         "error=File not found"},
        {"a device that fails its listing", Operation::List, L"g2", ERROR_IO_DEVICE, 1,
         "error=I/O error 1117"},
        {"the root's listing failing", Operation::List, L"", ERROR_IO_DEVICE, 1,
         "error=I/O error 1117"},
        {"a listing cut short", Operation::ListNext, L"", ERROR_IO_DEVICE, 200,
         "error=I/O error 1117"},
        // Not an error: a directory that may be entered but not listed counts as empty.
        {"a directory that may not be listed", Operation::List, L"locked", ERROR_ACCESS_DENIED, 1,
         "complete"},
    };
    for (const auto& c : cases) {
        FaultInjectingCalls oneThreadCalls(c.operation, c.name, c.error, c.first);
        const std::string one = OneThread(tree.Root(), oneThreadCalls);
        EXPECT_EQ(one.substr(0, std::string(c.result).size()), c.result) << c.what;
        FaultInjectingCalls parallelCalls(c.operation, c.name, c.error, c.first);
        EXPECT_EQ(Parallel(tree.Root(), kManyWorkers, parallelCalls), one) << c.what;
        // Reporting entries, by listing handles: the same end, and all the same entries when
        // the walk is complete (a walk that fails stops calling the sink anywhere).
        FaultInjectingCalls oneThreadEntryCalls(c.operation, c.name, c.error, c.first);
        FaultInjectingCalls parallelEntryCalls(c.operation, c.name, c.error, c.first);
        const std::vector<std::string> oneEntries =
            OneThreadEntries(tree.Root(), CountingRule{}, oneThreadEntryCalls);
        const std::vector<std::string> parallelEntries =
            ParallelEntries(tree.Root(), kManyWorkers, CountingRule{}, parallelEntryCalls);
        EXPECT_EQ(parallelEntries.back(), oneEntries.back()) << c.what;
        if (oneEntries.back().rfind("complete", 0) == 0) {
            EXPECT_EQ(parallelEntries, oneEntries) << c.what;
        }
    }
}

TEST(ParallelWalk, KeepingGoingLeavesOutWhatTheOneThreadWalkLeavesOutNamedAndInItsOrder) {
    using Operation = FaultInjectingCalls::Operation;
    const TempTree tree;
    MakeBushy(tree);
    // Far apart, so that different workers meet them, and one in a directory handed over.
    for (const char* const directory : {"d9/e11/locked", "d0/e0/g0/locked", "d5/locked"}) {
        tree.Directory(directory);
        tree.File(std::string(directory) + "/x", 1);
    }
    const struct {
        const char* what;
        Operation operation;
        DWORD error;
    } cases[] = {
        {"directories that may not be entered", Operation::Enter, ERROR_ACCESS_DENIED},
        {"directories whose listing cannot be opened", Operation::List, ERROR_IO_DEVICE},
    };
    for (const auto& c : cases) {
        for (const CountingRule& rule : {CountingRule{}, CountingRule{.allNames = true}}) {
            FaultInjectingCalls oneThreadCalls(c.operation, L"locked", c.error);
            const std::vector<std::string> one =
                OneThreadEntries(tree.Root(), rule, oneThreadCalls, true);
            ASSERT_EQ(std::count_if(one.begin(), one.end(),
                                    [](const std::string& line) {
                                        return line.rfind("left out ", 0) == 0 &&
                                               line.find("locked") != std::string::npos;
                                    }),
                      3)
                << c.what;
            for (const unsigned workers : {2U, kManyWorkers}) {
                FaultInjectingCalls parallelCalls(c.operation, L"locked", c.error);
                EXPECT_EQ(ParallelEntries(tree.Root(), workers, rule, parallelCalls, true), one)
                    << c.what << ", " << RuleName(rule) << ", " << workers << " workers";
            }
        }
        // Without entries reported: the same figures and the same directories left out.
        const auto plain =
            [&](const std::function<void(const ProgressSink&, SkippedDirectories&)>& walk) {
                SkippedDirectories skipped;
                std::string summary =
                    Summary([&](const ProgressSink& sink) { walk(sink, skipped); });
                for (const EInOutError& error : skipped) {
                    summary += "\n" + error.Path();
                }
                return summary;
            };
        FaultInjectingCalls oneThreadCalls(c.operation, L"locked", c.error);
        FaultInjectingCalls parallelCalls(c.operation, L"locked", c.error);
        const std::string startedIn = CurrentDirectory();
        const std::string one = plain([&](const ProgressSink& sink, SkippedDirectories& skipped) {
            WindowsDirectoryTree walk(oneThreadCalls);
            RunScan(tree.Root(), sink, kSeparators, walk, &skipped);
        });
        ChangeDirectory(startedIn);
        EXPECT_EQ(plain([&](const ProgressSink& sink, SkippedDirectories& skipped) {
                      RunParallelScan(tree.Root(), kManyWorkers, sink, kSeparators, parallelCalls,
                                      ScanOptions{}, &skipped);
                  }),
                  one)
            << c.what;
    }
}

// The real calls, except that the directories of one name are listed as junctions: Wine makes
// none. Their reparse data cannot be read, so both walks take them for junctions.
class JunctionListingCalls final : public Win32FileCalls {
public:
    explicit JunctionListingCalls(std::wstring name) : name_(std::move(name)) {}

    BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) override {
        if (!Win32FileCalls::ReadListing(directory, withFileIds, buffer, bytes)) {
            return FALSE;
        }
        auto* at = static_cast<unsigned char*>(buffer);
        for (;;) {
            DWORD next = 0;
            if (withFileIds) {
                next = Mark(*reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(at));
            } else {
                next = Mark(*reinterpret_cast<FILE_FULL_DIR_INFO*>(at));
            }
            if (next == 0) {
                return TRUE;
            }
            at += next;
        }
    }

private:
    template <typename Record>
    DWORD Mark(Record& record) {
        if (std::wstring_view(record.FileName, record.FileNameLength / sizeof(wchar_t)) == name_) {
            record.FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
            record.EaSize = IO_REPARSE_TAG_MOUNT_POINT;
        }
        return record.NextEntryOffset;
    }

    std::wstring name_;
};

TEST(ParallelWalk, AJunctionIsCountedAsALoopAndNotEnteredAsTheOneThreadWalkDoes) {
    const TempTree tree;
    MakeBushy(tree);
    for (const char* const directory : {"junction", "d4/e2/junction", "d8/junction"}) {
        tree.Directory(directory);
        tree.File(std::string(directory) + "/inside", 7777);
    }
    for (const CountingRule& rule : kRules) {
        JunctionListingCalls oneThreadCalls(L"junction");
        const std::vector<std::string> one = OneThreadEntries(tree.Root(), rule, oneThreadCalls);
        ASSERT_EQ(std::count_if(one.begin(), one.end(),
                                [](const std::string& line) {
                                    return line.rfind("entry junction kind=1 mark=2 ", 0) == 0;
                                }),
                  3)
            << RuleName(rule);
        EXPECT_EQ(std::count_if(one.begin(), one.end(),
                                [](const std::string& line) {
                                    return line.find(" asize=7777 ") != std::string::npos;
                                }),
                  0)
            << RuleName(rule) << ": nothing of a junction is entered";
        JunctionListingCalls parallelCalls(L"junction");
        EXPECT_EQ(ParallelEntries(tree.Root(), kManyWorkers, rule, parallelCalls), one)
            << RuleName(rule);
    }
}

TEST(ParallelWalk, RecordsPastTheStagesBudgetGoToATemporaryFileAndComeBackInOrder) {
    const TempTree tree;
    MakeBushy(tree);
    const CountingRule rule{.allNames = true};
    const std::vector<std::string> one = OneThreadEntries(tree.Root(), rule);
    std::size_t spilled = 0;
    // No room at all: every record but the one awaited goes to the file.
    EXPECT_EQ(
        ParallelEntries(tree.Root(), kManyWorkers, rule, SystemFileCalls(), false, 0, &spilled),
        one);
    EXPECT_GT(spilled, 0u);
}

TEST(ParallelWalk, CounterOrSumAtItsLimitOverflowsWithOneEntryMore) {
    const TempTree tree;
    tree.File("f", 10);
    tree.Directory("d");
    const std::function<void(ScanStatistics&)> presets[] = {
        [](ScanStatistics& t) { t.ItemCount = INT32_MAX - 1; },
        [](ScanStatistics& t) { t.FileCount = INT32_MAX; },
        [](ScanStatistics& t) { t.FolderCount = INT32_MAX; },
        [](ScanStatistics& t) { t.FileBytes = INT64_MAX - 5; },
        [](ScanStatistics& t) { t.TotalSize = INT64_MAX - 5; },
    };
    for (std::size_t i = 0; i < std::size(presets); ++i) {
        ScanStatistics totals;
        presets[i](totals);
        EXPECT_THROW(
            ParallelTreeWalker(tree.Root(), 4, nullptr, kSeparators, totals, SystemFileCalls())
                .Walk(),
            EIntOverflow)
            << "preset " << i;
    }
    ScanStatistics atTheLimit;
    atTheLimit.ItemCount = INT32_MAX - 2;  // two entries more fit exactly
    ParallelTreeWalker(tree.Root(), 4, nullptr, kSeparators, atTheLimit, SystemFileCalls()).Walk();
    EXPECT_EQ(atTheLimit.ItemCount, INT32_MAX);
}

TEST(ParallelWalk, SumsOfAllWorkersPastTheirRangeAreAnOverflow) {
    // Two files of 2^62 bytes in different directories, so that different workers may count
    // them, overflow a signed 64-bit sum only together. NTFS takes no file that large; Wine's
    // drive Z: reaches /dev/shm, a tmpfs that does.
    std::unique_ptr<TempTree> huge;
    try {
        huge = std::make_unique<TempTree>("Z:\\dev\\shm");
        huge->Directory("a");
        huge->Directory("b");
        huge->File("a/one", std::int64_t{1} << 62);
        huge->File("b/two", std::int64_t{1} << 62);
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no file system here takes files of 2^62 bytes: " << error.what();
    }
    EXPECT_EQ(Parallel(huge->Root()), "error=Integer overflow");
    EXPECT_EQ(OneThread(huge->Root()), "error=Integer overflow");
}

// The real calls, slowed down so that a walk of a small tree lasts many progress intervals.
class SlowListingCalls final : public Win32FileCalls {
public:
    BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Win32FileCalls::ReadListing(directory, withFileIds, buffer, bytes);
    }
};

TEST(ParallelWalk, ProgressComesOnTheCallingThreadAndEndsWithTheLastEntrysLineOnce) {
    const TempTree tree;
    MakeBushy(tree);
    const std::string one = OneThread(tree.Root());
    SlowListingCalls calls;
    std::vector<std::string> lines;
    bool elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    RunParallelScan(
        tree.Root(), 4,
        [&](std::string_view line) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            lines.emplace_back(line);
        },
        kSeparators, calls, std::chrono::milliseconds(10));
    EXPECT_FALSE(elsewhere);
    ASSERT_GT(lines.size(), 2u) << "a walk of many intervals gives lines on the way";
    EXPECT_EQ(one.substr(one.find(" last=") + 6), lines.back());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i], lines[i - 1]) << "line " << i << " again";
    }
}

}  // namespace
}  // namespace korvala
