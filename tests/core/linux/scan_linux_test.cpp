// The walk on Linux: every kind of entry, permissions, descriptor limits, mounts, and the
// system calls' own failures.

#include "core/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/linux/directory_tree.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "tests/core/linux/fault_injecting_ops.h"
#include "tests/core/scan_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_or_skip.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::DropRootPrivileges;
using testing::EnterPrivateMountNamespace;
using testing::ExpectedLines;
using testing::ExpectOrSkip;
using testing::FaultInjectingOps;
using testing::kSeparators;
using testing::Outcome;
using testing::RunInChild;
using testing::ScanTest;
using testing::TempTree;

std::int64_t SizeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_size;
}

bool IsOnTmpfs(const char* path) {
    struct statfs fileSystem {};
    return statfs(path, &fileSystem) == 0 && fileSystem.f_type == TMPFS_MAGIC;
}

// The system's calls, with `action` run once just before the first open of `name`: after the
// listing that named it, before the walk looks at it.
class BeforeOpening final : public PosixDirectoryOps {
public:
    BeforeOpening(const char* name, std::function<void()> action)
        : name_(name), action_(std::move(action)) {}

    int OpenAt(int dirFd, const char* name, int flags) override {
        if (action_ && name_ == name) {
            std::exchange(action_, nullptr)();
        }
        return PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }

private:
    std::string name_;
    std::function<void()> action_;
};

// Scans on the Linux tree over `ops`, the system's calls unless a test injects failures.
Outcome Scan(const std::string& root, const testing::LineHook& hook = nullptr,
             DirectoryOps& ops = SystemDirectoryOps(), SkippedDirectories* skipped = nullptr) {
    LinuxDirectoryTree tree(ops);
    return testing::Scan(root, hook, &tree, skipped);
}

TEST_F(ScanTest, CountsEveryKindOfEntryOnceWithItsOwnSize) {
    TempTree outside;
    outside.File("not-ours", 1000);
    tree_.Directory("a");
    tree_.File("a/x", 3);
    tree_.Directory("a/y");
    tree_.File("a/y/z", 5);
    tree_.File("b", 7);
    tree_.File("a.b", 2);
    tree_.File("empty");
    tree_.File("no-access", 11);
    tree_.Chmod("no-access", 0);
    tree_.HardLink("b", "b-again");                // a hard link counts each time it appears
    tree_.Symlink(outside.Root(), "link-to-dir");  // counted with its own size, never followed
    tree_.Symlink("nowhere", "broken");
    ASSERT_EQ(mkfifo(tree_.Path("pipe").c_str(), 0644), 0);
    tree_.File(".profile", 100);  // names with a leading "." are skipped
    tree_.Directory(".cache");
    tree_.File(".cache/inside", 1000);

    const Outcome outcome = Scan(tree_.Root());

    EXPECT_EQ(outcome.Summary(),
              "complete items=13 files=10 folders=2 bytes=" +
                  std::to_string(3 + 5 + 7 + 2 + 0 + 11 + 7 + outside.Root().size() + 7 + 0) +
                  " lines=12");
    EXPECT_EQ(outcome.lines, ExpectedLines(tree_.Root()));
    // Directories add their own size to the total, never to the file bytes.
    EXPECT_EQ(ScanTotals.TotalSize,
              ScanTotals.FileBytes + SizeOf(tree_.Path("a")) + SizeOf(tree_.Path("a/y")));
    EXPECT_EQ(CurrentDirectory(), tree_.Root());  // back at the root after a complete walk
}

TEST_F(ScanTest, DirectoryThatCanBeEnteredButNotReadCountsAsEmpty) {
    tree_.Directory("shut");
    tree_.File("shut/inside", 50);
    tree_.Chmod("shut", 0311);  // search but no read permission
    tree_.File("f", 1);
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        return Scan(tree_.Root()).Summary();
    });
    EXPECT_EQ(summary, "complete items=3 files=1 folders=1 bytes=1 lines=2");
}

TEST_F(ScanTest, DirectoryThatCannotBeEnteredStopsTheScanWithTotalsKept) {
    tree_.Directory("a");
    tree_.Directory("a/locked");
    tree_.File("a/locked/inside", 50);
    tree_.Chmod("a/locked", 0);
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const Outcome outcome = Scan(tree_.Root());
        return outcome.Summary() + " code=" + std::to_string(outcome.errorCode) +
               " path=" + outcome.path;
    });
    // The directory that failed was counted and reported before the walk tried to enter it, and
    // the error names it by its full path.
    EXPECT_EQ(summary, "error=File access denied items=3 files=0 folders=2 bytes=0 lines=2 code=" +
                           std::to_string(EACCES) + " path=" + tree_.Path("a/locked"));
}

TEST_F(ScanTest, ByteSumPastItsRangeIsAnOverflowNotAWrap) {
    // tmpfs takes sparse files up to 2^63 - 1 bytes; two of 2^62 overflow a signed 64-bit sum.
    if (!IsOnTmpfs("/dev/shm")) {
        GTEST_SKIP() << "needs /dev/shm on tmpfs for files of 2^62 bytes";
    }
    TempTree huge("/dev/shm");
    huge.File("one", std::int64_t{1} << 62);
    huge.File("two", std::int64_t{1} << 62);
    EXPECT_EQ(Scan(huge.Root()).Summary(),
              "error=Integer overflow items=2 files=1 folders=0 bytes=" +
                  std::to_string(std::int64_t{1} << 62) + " lines=1");
}

TEST_F(ScanTest, EntryRemovedAfterTheListingIsLeftOut) {
    // Whichever of the three comes first is counted; the two others are gone when the walk reaches
    // them. The directory counted is gone too when the walk enters it, which stops the scan.
    for (const bool directories : {false, true}) {
        TempTree tree;
        for (const char* name : {"a", "b", "c"}) {
            directories ? tree.Directory(name) : tree.File(name, 1);
        }
        const Outcome outcome = Scan(tree.Root(), [&](std::string_view, int ordinal) {
            if (ordinal == 1) {
                for (const char* name : {"a", "b", "c"}) {
                    ASSERT_EQ(remove(tree.Path(name).c_str()), 0) << name;
                }
            }
        });
        EXPECT_EQ(outcome.Summary(), directories
                                         ? "error=File not found items=2 files=0 folders=1 "
                                           "bytes=0 lines=1"
                                         : "complete items=2 files=1 folders=0 bytes=1 lines=1");
    }
}

TEST_F(ScanTest, DirectoryReplacedByASymbolicLinkIsNotFollowed) {
    // Replaced before the walk opens it, it is counted as the link it has become; replaced once
    // opened (at its progress line), the directory opened is the one walked, wherever it went.
    // Either way the link's target is never reached.
    for (const bool onceOpened : {false, true}) {
        TempTree tree;
        TempTree outside;
        outside.File("bait", 1000);
        tree.Directory("victim");
        tree.File("victim/own", 5);
        const auto swap = [&] {
            ASSERT_EQ(rename(tree.Path("victim").c_str(), outside.Path("moved").c_str()), 0);
            tree.Symlink(outside.Root(), "victim");
        };
        BeforeOpening ops("victim", onceOpened ? std::function<void()>() : swap);
        const Outcome outcome = Scan(
            tree.Root(),
            [&](std::string_view, int ordinal) {
                if (onceOpened && ordinal == 1) {
                    swap();
                }
            },
            ops);
        EXPECT_EQ(outcome.Summary(), onceOpened
                                         ? "complete items=3 files=1 folders=1 bytes=5 lines=2"
                                         : "complete items=2 files=1 folders=0 bytes=" +
                                               std::to_string(outside.Root().size()) + " lines=1")
            << (onceOpened ? "once opened" : "before the open");
    }
}

TEST_F(ScanTest, TwoUnenterableDirectoriesEndTheScanAlikeWhateverTheJobs) {
    // Workers meet errors in no fixed order; the error, the last progress line and the figures
    // so far must be those of the one-thread walk all the same.
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        tree_.Directory(name);
        for (int i = 0; i < 20; ++i) {
            tree_.File(std::string(name) + "/" + std::to_string(i), i);
        }
    }
    tree_.Chmod("b", 0);
    tree_.Chmod("e", 0);
    tree_.Chmod("", 0755);
    const auto scan = [&](unsigned jobs) {
        std::string last;
        std::string error = "none";
        try {
            RunScan(
                tree_.Root(), [&](std::string_view line) { last = line; }, kSeparators,
                ScanOptions{.jobs = jobs});
        } catch (const Exception& failure) {
            error = failure.what();
        }
        const ScanStatistics& t = ScanTotals;
        return "error=" + error + " items=" + std::to_string(t.ItemCount) +
               " files=" + std::to_string(t.FileCount) + " bytes=" + std::to_string(t.FileBytes) +
               " last=" + last;
    };
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const std::string one = scan(1);
        for (int run = 0; run < 5; ++run) {
            if (const std::string many = scan(16); many != one) {
                return "1 job: " + one + "\n16 jobs: " + many;
            }
        }
        return "same " + one;
    });
    EXPECT_EQ(summary.rfind("same error=File access denied items=", 0), 0u) << summary;
}

TEST_F(ScanTest, RootSwappedForALinkAfterItWasEnteredAndNamedIsNotLookedUpAgain) {
    // What a front end does: enter the path and name what it entered; then, before the walk
    // begins, another process moves that directory away and puts a link to another at its path.
    tree_.Directory("root");
    tree_.File("root/mine", 3);
    tree_.Directory("other");
    tree_.File("other/a", 5);
    tree_.File("other/b", 7);
    for (const unsigned jobs : {1U, 16U}) {
        ChangeDirectory(tree_.Path("root"));
        const std::string root = CurrentDirectory();
        ASSERT_EQ(rename(root.c_str(), (root + "-entered").c_str()), 0);
        ASSERT_EQ(symlink("other", root.c_str()), 0);
        std::string last;
        RunScanOfCurrentDirectory(
            root, [&](std::string_view line) { last = line; }, kSeparators,
            ScanOptions{.jobs = jobs});
        EXPECT_EQ(ScanTotals.FileCount, 1) << jobs << " jobs";
        EXPECT_EQ(ScanTotals.FileBytes, 3) << jobs << " jobs";
        EXPECT_EQ(last, ProgressCaption(root, 1, 3, kSeparators)) << jobs << " jobs";
        ASSERT_EQ(unlink(root.c_str()), 0);
        ASSERT_EQ(rename((root + "-entered").c_str(), root.c_str()), 0);
    }
}

TEST_F(ScanTest, ReturnsToTheParentItLeftEvenWhenThatParentWasRenamed) {
    tree_.Directory("p");
    tree_.Directory("p/c");
    tree_.File("p/c/x", 3);
    tree_.File("p/c/y", 4);
    const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
        if (ordinal == 3) {  // inside p/c
            ASSERT_EQ(rename(tree_.Path("p").c_str(), tree_.Path("q").c_str()), 0);
        }
    });
    EXPECT_EQ(outcome.Summary(), "complete items=5 files=2 folders=2 bytes=7 lines=4");
    EXPECT_EQ(CurrentDirectory(), tree_.Root());
}

TEST_F(ScanTest, AncestorMovedAwayFarAboveTheCurrentLevelStopsTheScan) {
    // Deep enough that the levels near the top have given their descriptors up and are
    // re-entered through "..": the walk must notice that ".." is no longer the directory it left.
    constexpr int kDepth = 200;
    tree_.Chain("", kDepth, 1);
    tree_.Directory("elsewhere");
    const std::string summary = RunInChild([&] {
        // A limit that lets the walk keep descriptors for fewer levels than the tree has.
        const struct rlimit limit { 128, 128 };
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return std::string("setrlimit: ") + std::strerror(errno);
        }
        bool moved = false;
        const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
            if (!moved && ordinal >= 2 * kDepth - 1) {
                moved = rename(tree_.Path("d/d/d").c_str(), tree_.Path("elsewhere/d").c_str()) == 0;
            }
        });
        return std::string(moved ? "moved " : "not moved ") + outcome.error;
    });
    EXPECT_EQ(summary, "moved File not found");
}

struct DeepTree {
    const char* name;
    int depth;
    rlim_t descriptorLimit;  // 0: the limit the test runs with
};

// Lets the test list and failure messages show the case instead of its bytes.
void PrintTo(const DeepTree& deep, std::ostream* out) {
    *out << deep.name;
}

class DeepTreeTest : public ScanTest, public ::testing::WithParamInterface<DeepTree> {};

TEST_P(DeepTreeTest, IsScannedToExactFigures) {
    const DeepTree deep = GetParam();
    // Deep trees are made and removed several times faster on tmpfs.
    const TempTree tree(IsOnTmpfs("/dev/shm") ? "/dev/shm" : "");
    tree.Chain("", deep.depth, 1);
    const std::string summary = RunInChild([&] {
        if (deep.descriptorLimit != 0) {
            const struct rlimit limit { deep.descriptorLimit, deep.descriptorLimit };
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return std::string("setrlimit: ") + std::strerror(errno);
            }
        }
        return Scan(tree.Root()).Summary();
    });
    const std::string depth = std::to_string(deep.depth);
    EXPECT_EQ(summary, "complete items=" + std::to_string(2 * deep.depth + 1) + " files=" + depth +
                           " folders=" + depth + " bytes=" + depth +
                           " lines=" + std::to_string(2 * deep.depth));
}

INSTANTIATE_TEST_SUITE_P(Depths, DeepTreeTest,
                         ::testing::Values(DeepTree{"HundredThousandLevels", 100'000, 0},
                                           DeepTree{"ThousandLevelsWith256Descriptors", 1'000, 256},
                                           DeepTree{"ThousandLevelsWith12Descriptors", 1'000, 12}),
                         [](const ::testing::TestParamInfo<DeepTree>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScanTest, BindMountLoopingBackIsCountedButNotEntered) {
    tree_.Directory("a");
    tree_.File("a/f", 10);
    tree_.Directory("a/loop");
    const std::string summary = RunInChild([&] {
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        if (mount(tree_.Root().c_str(), tree_.Path("a/loop").c_str(), nullptr, MS_BIND, nullptr) !=
            0) {
            return testing::Skip(std::string("bind mount: ") + std::strerror(errno));
        }
        return Scan(tree_.Root()).Summary();
    });
    ExpectOrSkip(summary, "complete items=4 files=1 folders=2 bytes=10 lines=3");
}

TEST_F(ScanTest, DirectorySwappedForALoopAfterItsListingIsJudgedByTheOneEntered) {
    // Listed as a plain directory; then, before the walk opens it, the root is bind-mounted over
    // it. What is opened is the root again: a loop, counted but not entered, however the
    // directory looked when it was listed.
    tree_.Directory("victim");
    tree_.File("victim/inside", 4);
    const std::string summary = RunInChild([&] {
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        std::string mounted;
        BeforeOpening ops("victim", [&] {
            mounted = mount(tree_.Root().c_str(), tree_.Path("victim").c_str(), nullptr, MS_BIND,
                            nullptr) == 0
                          ? "mounted"
                          : testing::Skip(std::string("bind mount: ") + std::strerror(errno));
        });
        const Outcome outcome = Scan(tree_.Root(), nullptr, ops);
        return mounted.rfind("SKIP: ", 0) == 0 ? mounted : mounted + " " + outcome.Summary();
    });
    ExpectOrSkip(summary, "mounted complete items=2 files=0 folders=1 bytes=0 lines=1");
}

TEST_F(ScanTest, PseudoFileSystemBelowTheRootIsCountedButNotEntered) {
    tree_.Directory("proc");
    tree_.File("f", 3);
    const std::string summary = RunInChild([&] {
        if (geteuid() != 0) {
            return testing::Skip("mounting proc needs root");
        }
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        if (mount("proc", tree_.Path("proc").c_str(), "proc", 0, nullptr) != 0) {
            return testing::Skip(std::string("mounting proc: ") + std::strerror(errno));
        }
        return Scan(tree_.Root()).Summary();
    });
    ExpectOrSkip(summary, "complete items=3 files=1 folders=1 bytes=3 lines=2");
}

TEST_F(ScanTest, RootOnAPseudoFileSystemIsWalkedAsAsked) {
    const Outcome outcome = Scan("/proc/sys/kernel");
    EXPECT_EQ(outcome.error, "");
    EXPECT_GT(outcome.totals.FileCount, 10);
    EXPECT_GT(outcome.totals.FolderCount, 0);
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

TEST_F(ScanTest, WalkOfTheCurrentDirectoryNamesWhatFailedByItsFullPath) {
    tree_.Directory("a");
    tree_.Directory("a/b");
    ChangeDirectory(tree_.Root());
    FaultInjectingOps ops(FaultInjectingOps::Operation::ChangeDirectory, 2, EACCES);
    LinuxDirectoryTree tree(ops);
    try {
        MakeTree(tree_.Root(), nullptr, kSeparators, tree);
        ADD_FAILURE() << "the walk entered a/b";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Path(), tree_.Path("a/b"));
    }
}

TEST_F(ScanTest, FailedSystemCallsEndTheScanWithTheirErrorAndLeakNothing) {
    using Operation = FaultInjectingOps::Operation;
    tree_.Directory("a");
    tree_.File("a/x", 1);
    tree_.Directory("b");
    tree_.File("b/y", 2);
    tree_.File("c", 3);
    // Where each fails depends on the listing order: the entries it may fail at.
    const std::set<std::string> root = {tree_.Root()};
    const std::set<std::string> directories = {tree_.Path("a"), tree_.Path("b")};
    const std::set<std::string> files = {tree_.Path("a/x"), tree_.Path("b/y"), tree_.Path("c")};
    const struct {
        Operation operation;
        int first;
        int error;
        const char* message;
        const std::set<std::string>& paths;
    } cases[] = {
        {Operation::ReadEntries, 1, EIO, "I/O error 5", root},  // not an empty directory
        {Operation::ReadEntries, 2, EIO, "I/O error 5", root},  // a listing cut short
        {Operation::OpenAt, 1, ENOMEM, "I/O error 12", root},   // no memory to begin one
        {Operation::OpenAt, 2, EMFILE, "Too many open files", directories},  // nothing to give up
        {Operation::StatAt, 2, EIO, "I/O error 5", files},
        {Operation::ChangeDirectory, 1, EACCES, "File access denied", directories},
    };
    for (const auto& c : cases) {
        FaultInjectingOps ops(c.operation, c.first, c.error);
        const int before = OpenDescriptors();
        const Outcome outcome = Scan(tree_.Root(), nullptr, ops);
        EXPECT_EQ(outcome.error, c.message);
        EXPECT_TRUE(c.paths.contains(outcome.path)) << c.message << " at " << outcome.path;
        EXPECT_EQ(OpenDescriptors(), before) << c.message;
    }
}

// The directories of the root, in the order the system lists them.
std::vector<std::string> ListedDirectories(const std::string& root) {
    std::vector<std::string> directories;
    DIR* listing = opendir(root.c_str());
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] != '.' && entry->d_type == DT_DIR) {
            directories.push_back(root + "/" + entry->d_name);
        }
    }
    closedir(listing);
    return directories;
}

TEST_F(ScanTest, KeepingGoingLeavesOutEachDirectoryThatFailsToBeEnteredAndWalksOn) {
    using Operation = FaultInjectingOps::Operation;
    tree_.Directory("a");
    tree_.File("a/x", 1);
    tree_.Directory("b");
    tree_.File("b/y", 2);
    tree_.File("c", 3);
    // Each fails for both directories: the listing is read before the directory is entered, so
    // one that cannot be listed leaves the walk where it was, as one that cannot be entered does.
    const struct {
        Operation operation;
        int first;
        int error;
    } cases[] = {
        {Operation::OpenAt, 2, EACCES},
        {Operation::ReadEntries, 3, EIO},  // the root's listing is two reads, its end the second
        {Operation::ChangeDirectory, 1, EACCES},
    };
    for (const auto& c : cases) {
        FaultInjectingOps ops(c.operation, c.first, c.error);
        const int before = OpenDescriptors();
        SkippedDirectories skipped;
        const Outcome outcome = Scan(tree_.Root(), nullptr, ops, &skipped);
        EXPECT_EQ(outcome.Summary(), "complete items=4 files=1 folders=2 bytes=3 lines=3")
            << c.error;
        std::vector<std::string> named;
        for (const EInOutError& error : skipped) {
            EXPECT_EQ(error.ErrorCode(), c.error);
            named.push_back(error.Path());
        }
        EXPECT_EQ(named, ListedDirectories(tree_.Root())) << c.error;
        EXPECT_EQ(CurrentDirectory(), tree_.Root()) << c.error;  // back at the root all the same
        EXPECT_EQ(OpenDescriptors(), before) << c.error;
    }
}

TEST_F(ScanTest, ListedDirectoryThatCannotBeOpenedIsCountedThenStopsTheScanWhenEntered) {
    using Operation = FaultInjectingOps::Operation;
    tree_.Directory("d");
    tree_.File("d/x", 1);
    // Open 1 is the root's own; open 2 is the one of "d", and every later one fails as well.
    for (const int error : {ENOMEM, EMFILE}) {
        FaultInjectingOps ops(Operation::OpenAt, 2, error);
        const int before = OpenDescriptors();
        const std::string message = error == ENOMEM ? "I/O error 12" : "Too many open files";
        EXPECT_EQ(Scan(tree_.Root(), nullptr, ops).Summary(),
                  "error=" + message + " items=2 files=0 folders=1 bytes=0 lines=1");
        EXPECT_EQ(OpenDescriptors(), before) << message;
    }
}

TEST_F(ScanTest, DirectoryReportedButNotEnteredHoldsNoDescriptorPastTheNextCall) {
    tree_.Directory("d");
    const std::string summary = RunInChild([&] {
        std::string result;
        for (const bool thenNext : {true, false}) {
            LinuxDirectoryTree tree(SystemDirectoryOps());
            tree.EnterRoot(tree_.Root());
            const int listing = OpenDescriptors();
            tree.ListCurrent();
            DirectoryEntry entry;
            result += tree.Next(entry) && entry.isDirectory ? "d" : "-";
            result += std::to_string(OpenDescriptors() - listing);
            if (thenNext) {
                result += tree.Next(entry) ? "more" : "";
                result += std::to_string(OpenDescriptors() - listing);
            }
            tree.Leave();
            result += std::to_string(OpenDescriptors() - listing) + " ";
        }
        return result;
    });
    // The listing's own, and the directory's, held for the Enter that may follow until the next
    // Next or Leave.
    EXPECT_EQ(summary, "d210 d20 ");
}

}  // namespace
}  // namespace korvala
