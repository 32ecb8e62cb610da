// The parallel walk gives the entry sink what the one-thread walk gives, call for call and fact
// for fact, and the same figures, under every counting rule and whatever the job count: however
// the directories were handed between threads and whatever came ahead of its turn.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/breakdown/depth_lines.h"
#include "core/breakdown/fan_out_sink.h"
#include "core/breakdown/largest_entries.h"
#include "core/directory_sizes.h"
#include "core/errors.h"
#include "core/ordered_entries.h"
#include "core/platform/linux/directory_ops.h"
#include "core/platform/linux/directory_tree.h"
#include "core/platform/linux/parallel_tree_walker.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/core/recorded_stream.h"
#include "tests/core/scan_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_or_skip.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::Describe;
using testing::RecordingSink;
using testing::TempTree;

const Separators kSeparators{".", ","};
// The walker keeps a reference to its progress sink, so the tests give it one that outlives it.
const ProgressSink kNoProgress;

// The real system calls, except that a directory whose name begins with "noopen" cannot be
// opened at all, and one whose name begins with "nolist" only to be entered: a directory the
// walk leaves out, and one it enters but cannot list, whoever runs the test.
class LockedDirectoriesOps final : public PosixDirectoryOps {
public:
    int OpenAt(int dirFd, const char* name, int flags) override {
        const std::string_view view(name);
        if (view.starts_with("noopen")) {
            return -EIO;
        }
        if (view.starts_with("nolist") && (flags & O_PATH) == 0) {
            return -EACCES;
        }
        return PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }
};

struct Outcome {
    std::vector<std::string> stream;
    ScanStatistics totals;
    std::vector<std::string> skipped;
    std::string error;
};

// Walks `root` with a recording sink: on one thread through the tree the one-thread walk uses,
// or on `jobs` threads through the parallel walk, both on `ops`.
Outcome Walk(const std::string& root, unsigned jobs, const ScanOptions& options,
             DirectoryOps& ops = SystemDirectoryOps(), bool keepGoing = false) {
    RecordingSink sink;
    ScanOptions withSink = options;
    withSink.entries = &sink;
    SkippedDirectories skipped;
    Outcome outcome;
    try {
        if (jobs == 1) {
            LinuxDirectoryTree tree(ops);
            RunScan(root, nullptr, kSeparators, tree, keepGoing ? &skipped : nullptr, withSink);
        } else {
            RunParallelScan(root, jobs, nullptr, kSeparators, ops, withSink,
                            keepGoing ? &skipped : nullptr);
        }
    } catch (const Exception& error) {
        outcome.error = error.what();
    }
    outcome.stream = Describe(sink.calls);
    outcome.totals = ScanTotals;
    for (const EInOutError& error : skipped) {
        outcome.skipped.push_back(error.Path());
    }
    return outcome;
}

// Compares the parallel walks' outcomes with the one-thread walk's; returns that one.
Outcome ExpectEveryJobCountAlike(const std::string& root, const ScanOptions& options,
                                 DirectoryOps& ops = SystemDirectoryOps(), bool keepGoing = false) {
    Outcome one = Walk(root, 1, options, ops, keepGoing);
    EXPECT_EQ(one.error, "");
    for (const unsigned jobs : {2U, 16U}) {
        const Outcome many = Walk(root, jobs, options, ops, keepGoing);
        EXPECT_EQ(many.error, one.error) << jobs << " jobs";
        const auto differ = std::mismatch(many.stream.begin(), many.stream.end(),
                                          one.stream.begin(), one.stream.end());
        EXPECT_TRUE(differ.first == many.stream.end() && differ.second == one.stream.end())
            << jobs << " jobs, call " << differ.first - many.stream.begin() << ": "
            << (differ.first == many.stream.end() ? "none" : *differ.first) << " instead of "
            << (differ.second == one.stream.end() ? "none" : *differ.second);
        EXPECT_EQ(many.totals, one.totals) << jobs << " jobs";
        EXPECT_EQ(many.skipped, one.skipped) << jobs << " jobs";
    }
    return one;
}

// Enough directories for the workers to hand them to each other at every depth, links of one
// file in several of them (and at the root, after them all), dot-names of both kinds, a directory
// of several listings' worth of entries, a chain, and what is neither file nor directory.
void MakeBusyTree(const TempTree& tree) {
    tree.File("linked", 5000);
    for (int i = 0; i < 30; ++i) {
        const std::string d = "d" + std::to_string(i);
        tree.Directory(d);
        tree.File(d + "/f", i);
        tree.File(d + "/.hidden", 100 + i);
        for (int j = 0; j < 4; ++j) {
            const std::string s = d + "/s" + std::to_string(j);
            tree.Directory(s);
            tree.File(s + "/g", j);
            if ((i + j) % 7 == 0) {
                tree.HardLink("linked", s + "/link");
            }
        }
        if (i % 5 == 0) {
            tree.Directory(d + "/.cache");
            tree.File(d + "/.cache/c", 1000);
            tree.Directory(d + "/.cache/inner");
        }
    }
    tree.HardLink("linked", "zz-last-link");
    tree.Directory("many");
    for (int i = 0; i < 3000; ++i) {
        tree.File("many/entry-" + std::to_string(i), i % 13);
    }
    tree.Directory("many/sub");
    tree.Directory("chain");
    tree.Chain("chain", 40, 1);
    tree.File("sparse", std::int64_t{1} << 30);
    tree.Symlink("linked", "symlink");
    tree.File("odd \"name\"\\\n\x01\xff", 3);
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
}

// Passes every call on, counting the Files calls and the restarts: whether the walk summarized.
class CountingSummaries final : public EntrySink {
public:
    explicit CountingSummaries(EntrySink& sink) : sink_(sink) {}

    void EnterDirectory(const EntryFacts& directory) override { sink_.EnterDirectory(directory); }
    void Entry(const EntryFacts& entry) override { sink_.Entry(entry); }
    void LeaveDirectory() override { sink_.LeaveDirectory(); }
    std::int64_t SummarizedBelow() const override { return sink_.SummarizedBelow(); }
    void Files(const FilesSummary& files) override {
        ++summaries;
        sink_.Files(files);
    }
    void Restart() override {
        ++restarts;
        sink_.Restart();
    }

    int summaries = 0;
    int restarts = 0;

private:
    EntrySink& sink_;
};

// What the consumers that take files as one figure make of a walk: the largest, every directory
// with its figures, and the sizes a desktop list shows.
struct Breakdown {
    std::vector<RankedEntry> files;
    std::vector<RankedEntry> directories;
    std::vector<DepthLine> lines;
    std::vector<std::int64_t> sizes;
    int summaries = 0;
    std::string error;
    bool operator==(const Breakdown& other) const {
        return files == other.files && directories == other.directories && lines == other.lines &&
               sizes == other.sizes && error == other.error;
    }
};

Breakdown Summarized(const std::string& root, unsigned jobs, const CountingRule& rule) {
    LargestEntries largest(3, rule.diskUsage);
    DepthLines depth(1000, rule.diskUsage);
    DirectorySizes sizes(DirectorySizes::DefaultBudget, rule.diskUsage);
    FanOutSink both({&largest, &depth, &sizes});
    CountingSummaries counting(both);
    Breakdown breakdown;
    try {
        RunScan(root, nullptr, kSeparators,
                ScanOptions{.jobs = jobs, .counting = rule, .entries = &counting});
    } catch (const Exception& error) {
        breakdown.error = error.what();
    }
    breakdown.files = largest.Files();
    breakdown.directories = largest.Directories();
    breakdown.lines = depth.Lines();
    for (const DepthLine& line : breakdown.lines) {
        breakdown.sizes.push_back(sizes.Find(line.path).figures.bytes);
    }
    breakdown.summaries = counting.summaries;
    return breakdown;
}

struct RuleCase {
    const char* name;
    CountingRule rule;
};

class ParallelEntriesTest : public testing::ScanTest,
                            public ::testing::WithParamInterface<RuleCase> {};

// Scans change the current directory: the fixture takes it back out of the tree.
class ParallelEntries : public testing::ScanTest {};

TEST_P(ParallelEntriesTest, EveryJobCountGivesTheOneThreadStreamAndFigures) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    const Outcome one =
        ExpectEveryJobCountAlike(tree.Root(), ScanOptions{.counting = GetParam().rule});
    EXPECT_GT(one.stream.size(), 3000U);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParallelEntriesTest,
    ::testing::Values(RuleCase{"Default", {}}, RuleCase{"AllNames", {.allNames = true}},
                      RuleCase{"DiskUsage", {.diskUsage = true}},
                      RuleCase{"AllNamesDiskUsage", {.allNames = true, .diskUsage = true}},
                      RuleCase{"OneFileSystem", {.oneFileSystem = true}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Files of many sizes, so that the largest ones kept change as the walk goes on.
TEST_P(ParallelEntriesTest, SinksThatTakeFilesAsOneFigureGetTheOneThreadFigures) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    for (int i = 0; i < 200; ++i) {
        tree.File("many/sub/sized-" + std::to_string(i), (i * 7919) % 100000);
    }
    const Breakdown one = Summarized(tree.Root(), 1, GetParam().rule);
    EXPECT_EQ(one.error, "");
    EXPECT_EQ(one.files.size(), 3U);
    for (const unsigned jobs : {2U, 16U}) {
        const Breakdown many = Summarized(tree.Root(), jobs, GetParam().rule);
        EXPECT_EQ(many, one) << jobs << " jobs";
        EXPECT_GT(many.summaries, 0) << jobs << " jobs";
    }
}

TEST_F(ParallelEntries, FiguresWithoutASinkAreTheOneThreadWalks) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    for (const CountingRule rule :
         {CountingRule{.allNames = true}, CountingRule{.allNames = true, .diskUsage = true}}) {
        LinuxDirectoryTree oneThread(SystemDirectoryOps());
        RunScan(tree.Root(), nullptr, kSeparators, oneThread, nullptr,
                ScanOptions{.counting = rule});
        const ScanStatistics expected = ScanTotals;
        RunParallelScan(tree.Root(), 8, nullptr, kSeparators, SystemDirectoryOps(),
                        ScanOptions{.counting = rule});
        EXPECT_EQ(ScanTotals, expected) << rule.diskUsage;
    }
}

TEST_F(ParallelEntries, DirectoriesLeftOutOrUnlistedAreMarkedWhereOneThreadMarksThem) {
    const TempTree& tree = tree_;
    for (int i = 0; i < 20; ++i) {
        const std::string d = "d" + std::to_string(i);
        tree.Directory(d);
        tree.File(d + "/f", i);
        for (const char* locked : {"/noopen", "/nolist", "/ok"}) {
            tree.Directory(d + locked);
            tree.File(d + locked + "/inside", 7);
            tree.Directory(d + locked + "/below");
        }
    }
    LockedDirectoriesOps ops;
    const Outcome one = ExpectEveryJobCountAlike(tree.Root(), ScanOptions{}, ops, true);
    EXPECT_EQ(one.skipped.size(), 20U);
    EXPECT_EQ(std::count_if(one.stream.begin(), one.stream.end(),
                            [](const std::string& line) {
                                return line.find(" mark=4 ") != std::string::npos;
                            }),
              40);
}

TEST_F(ParallelEntries, FileLeftOutByIdentityIsNeitherCountedNorReported) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    struct stat status {};
    ASSERT_EQ(lstat(tree.Path("d7/s2/g").c_str(), &status), 0);
    const Outcome one = ExpectEveryJobCountAlike(
        tree.Root(), ScanOptions{.leftOut = {{status.st_dev, status.st_ino}}});
    EXPECT_TRUE(std::none_of(one.stream.begin(), one.stream.end(), [&](const std::string& line) {
        return line.find(" ino=" + std::to_string(status.st_ino) + " ") != std::string::npos;
    }));
}

// A loop back to the root, a pseudo file system and another file system holding a tree of its
// own, each beside ordinary directories, in a mount namespace of the test's own.
TEST_F(ParallelEntries, MountsAreMarkedAndNumberedAsOneThreadDoes) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    for (const char* mountPoint : {"d3/loop", "d8/sys", "d12/other"}) {
        tree.Directory(mountPoint);
    }
    const std::string summary = testing::RunInChild([&]() -> std::string {
        if (geteuid() != 0) {
            return testing::Skip("mounting sysfs and tmpfs needs root");
        }
        if (std::string failed = testing::EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        if (mount(tree.Root().c_str(), tree.Path("d3/loop").c_str(), nullptr, MS_BIND, nullptr) !=
                0 ||
            // Not proc, whose root's link count follows the processes that come and go.
            mount("sysfs", tree.Path("d8/sys").c_str(), "sysfs", 0, nullptr) != 0 ||
            mount("tmpfs", tree.Path("d12/other").c_str(), "tmpfs", 0, nullptr) != 0) {
            return testing::Skip(std::string("mounting: ") + std::strerror(errno));
        }
        for (const char* made : {"d12/other/a", "d12/other/b"}) {
            if (mkdir(tree.Path(made).c_str(), 0755) != 0) {
                return std::string("mkdir: ") + std::strerror(errno);
            }
            close(open((tree.Path(made) + "/f").c_str(), O_CREAT | O_WRONLY, 0600));
        }
        std::string marks;
        for (const CountingRule rule : {CountingRule{}, CountingRule{.oneFileSystem = true},
                                        CountingRule{.allNames = true, .diskUsage = true}}) {
            const Outcome one =
                ExpectEveryJobCountAlike(tree.Root(), ScanOptions{.counting = rule});
            const auto count = [&](const char* text) {
                return std::to_string(std::count_if(
                    one.stream.begin(), one.stream.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; }));
            };
            const auto elsewhere =
                std::count_if(one.stream.begin(), one.stream.end(), [](const std::string& line) {
                    return line != "leave" && line.find(" fs=0 ") == std::string::npos;
                });
            marks += "loop=" + count(" mark=2 ") + " pseudo=" + count(" mark=1 ") +
                     " other=" + count(" mark=3 ") + " elsewhere=" + std::to_string(elsewhere) +
                     ";";
        }
        return ::testing::Test::HasFailure() ? "the walks differ" : marks;
    });
    // sysfs, and the other file system's directory with its four entries, are not on the root's;
    // under the one-file-system rule that directory is there alone, refused.
    testing::ExpectOrSkip(summary,
                          "loop=1 pseudo=1 other=0 elsewhere=6;loop=1 pseudo=1 other=1 elsewhere=2;"
                          "loop=1 pseudo=1 other=0 elsewhere=6;");
}

// The ordered stage held to a small budget, on a tree whose first subdirectory holds most of it:
// what came ahead went to the temporary file, and the stream is still the one-thread walk's.
TEST_F(ParallelEntries, AStageOnASmallBudgetStaysWithinItAndGivesTheSameStream) {
    const TempTree& tree = tree_;
    tree.Directory("a-first");
    for (int i = 0; i < 60; ++i) {
        const std::string d = "a-first/d" + std::to_string(i);
        tree.Directory(d);
        for (int j = 0; j < 60; ++j) {
            tree.File(d + "/file-" + std::to_string(j), j);
        }
    }
    for (int i = 0; i < 20; ++i) {
        tree.Directory("later" + std::to_string(i));
        tree.File("later" + std::to_string(i) + "/f", i);
    }
    const Outcome one = Walk(tree.Root(), 1, ScanOptions{});
    constexpr std::size_t kBudget = std::size_t{8} << 10;
    constexpr std::size_t kRecords = 60 + 20 + 2;
    // The largest record: a directory of 60 files, some 60 bytes an entry.
    constexpr std::size_t kLargest = std::size_t{60} * 64 + OrderedEntries::kIndexBytes;
    for (const unsigned jobs : {2U, 16U}) {
        RecordingSink sink;
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        ParallelTreeWalker walker(tree.Root(), jobs, kNoProgress, kSeparators, ScanTotals,
                                  SystemDirectoryOps());
        walker.Count(ScanOptions{.entries = &sink}, kBudget);
        walker.Walk();
        EXPECT_EQ(Describe(sink.calls), one.stream) << jobs << " jobs";
        EXPECT_EQ(ScanTotals, one.totals) << jobs << " jobs";
        EXPECT_LE(walker.PeakHeld(),
                  kBudget + 2 * kLargest + kRecords * OrderedEntries::kIndexBytes)
            << jobs << " jobs";
    }
}

// With no thread to be had, the calling thread walks the whole tree first and emits it after:
// everything came ahead of its turn, past the budget into the temporary file.
TEST_F(ParallelEntries, WithNoThreadToBeHadTheCallingThreadWalksThenEmits) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    const std::string summary = testing::RunInChild([&]() -> std::string {
        if (std::string failed = testing::DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const Outcome one = Walk(tree.Root(), 1, ScanOptions{});
        // The user already has this process, so no thread more may be made.
        const struct rlimit limit { 1, 1 };
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) {
            return std::string("setrlimit: ") + std::strerror(errno);
        }
        RecordingSink sink;
        ScanTotals = ScanStatistics{};
        ScanTotals.ItemCount = 1;
        ParallelTreeWalker walker(tree.Root(), 8, kNoProgress, kSeparators, ScanTotals,
                                  SystemDirectoryOps());
        walker.Count(ScanOptions{.entries = &sink}, std::size_t{4} << 10);
        walker.Walk();
        return Describe(sink.calls) == one.stream && ScanTotals == one.totals ? "same" : "differs";
    });
    testing::ExpectOrSkip(summary, "same");
}

// A walk on several threads that fails, then the one-thread walk that names the error: the sink
// has every entry before the error once, in order, as it has from one thread.
TEST_F(ParallelEntries, AFailedWalkOnSeveralThreadsGivesNoEntryTwice) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    tree.Directory("chain/d/d/d/locked", 0);
    const std::string summary = testing::RunInChild([&]() -> std::string {
        if (std::string failed = testing::DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        std::vector<std::string> first;
        for (const unsigned jobs : {1U, 16U}) {
            RecordingSink sink;
            std::string error;
            try {
                RunScan(tree.Root(), nullptr, kSeparators,
                        ScanOptions{.jobs = jobs, .entries = &sink});
            } catch (const EInOutError& failure) {
                error = failure.what();
            }
            if (error.empty()) {
                return "no error with " + std::to_string(jobs) + " jobs";
            }
            if (jobs == 1) {
                first = Describe(sink.calls);
            } else if (Describe(sink.calls) != first) {
                return "another stream with " + std::to_string(jobs) + " jobs";
            }
        }
        return "same " + std::to_string(first.size() > 5);
    });
    testing::ExpectOrSkip(summary, "same 1");
}

// The same with consumers that took files as one figure from the walk on several threads: a
// summary stands for no one place in the stream, so they start again with the one-thread walk.
TEST_F(ParallelEntries, AFailedWalkThatSummarizedStartsTheConsumersAgain) {
    const TempTree& tree = tree_;
    MakeBusyTree(tree);
    tree.Directory("chain/d/d/d/locked", 0);
    const std::string summary = testing::RunInChild([&]() -> std::string {
        if (std::string failed = testing::DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const Breakdown one = Summarized(tree.Root(), 1, {});
        const Breakdown many = Summarized(tree.Root(), 16, {});
        if (one.error.empty() || many.error != one.error) {
            return "errors: '" + one.error + "', '" + many.error + "'";
        }
        return many == one ? "same" : "other figures";
    });
    testing::ExpectOrSkip(summary, "same");
}

}  // namespace
}  // namespace korvala
