// The walk on Linux: every kind of entry, permissions, descriptor limits, mounts, and the
// system calls' own failures.

#include "core/scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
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
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/linux/directory_tree.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "tests/core/linux/fault_injecting_ops.h"
#include "tests/core/scan_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::DropRootPrivileges;
using testing::ExpectedLines;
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

// Scans on the Linux tree over `ops`, the system's calls unless a test injects failures.
Outcome Scan(const std::string& root, const testing::LineHook& hook = nullptr,
             DirectoryOps& ops = SystemDirectoryOps()) {
    LinuxDirectoryTree tree(ops);
    return testing::Scan(root, hook, &tree);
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
    tree_.Directory("locked");
    tree_.File("locked/inside", 50);
    tree_.Chmod("locked", 0);
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const Outcome outcome = Scan(tree_.Root());
        return outcome.Summary() + " code=" + std::to_string(outcome.errorCode);
    });
    // The directory that failed was counted and reported before the walk tried to enter it.
    EXPECT_EQ(summary, "error=File access denied items=2 files=0 folders=1 bytes=0 lines=1 code=" +
                           std::to_string(EACCES));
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
    for (const char* name : {"a", "b", "c"}) {
        tree_.File(name, 1);
    }
    const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
        if (ordinal == 1) {
            for (const char* name : {"a", "b", "c"}) {
                unlink(tree_.Path(name).c_str());
            }
        }
    });
    EXPECT_EQ(outcome.Summary(), "complete items=2 files=1 folders=0 bytes=1 lines=1");
}

TEST_F(ScanTest, DirectoryReplacedByASymbolicLinkIsNotEntered) {
    TempTree outside;
    outside.File("bait", 1000);
    tree_.Directory("victim");
    tree_.File("victim/own", 5);
    const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
        if (ordinal == 1) {  // counted and reported, not yet entered
            ASSERT_EQ(rename(tree_.Path("victim").c_str(), outside.Path("moved").c_str()), 0);
            tree_.Symlink(outside.Root(), "victim");
        }
    });
    EXPECT_EQ(outcome.Summary(),
              "error=Invalid filename items=2 files=0 folders=1 bytes=0 lines=1");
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

// Enters a mount namespace of the child's own (and, for an ordinary user, a user namespace in
// which it may mount), so that what the test mounts vanishes with the child.
std::string EnterPrivateMountNamespace() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return testing::Skip(std::string("no user namespace: ") + std::strerror(errno));
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return testing::Skip(std::string("no mount namespace: ") + std::strerror(errno));
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return testing::Skip(std::string("cannot make mounts private: ") + std::strerror(errno));
    }
    return "";
}

void ExpectOrSkip(const std::string& summary, const std::string& expected) {
    if (summary.rfind("SKIP: ", 0) == 0) {
        GTEST_SKIP() << summary.substr(6);
    }
    EXPECT_EQ(summary, expected);
}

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
    // Counted and reported as a plain directory; then, before the walk enters it, the root is
    // bind-mounted over it. What would be entered is the root again: a loop, counted but not
    // entered, however the directory looked when it was listed.
    tree_.Directory("victim");
    tree_.File("victim/inside", 4);
    const std::string summary = RunInChild([&] {
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        std::string mounted;
        const Outcome outcome = Scan(tree_.Root(), [&](std::string_view, int ordinal) {
            if (ordinal == 1) {
                mounted = mount(tree_.Root().c_str(), tree_.Path("victim").c_str(), nullptr,
                                MS_BIND, nullptr) == 0
                              ? "mounted"
                              : testing::Skip(std::string("bind mount: ") + std::strerror(errno));
            }
        });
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

TEST_F(ScanTest, FailedSystemCallsEndTheScanWithTheirErrorAndLeakNothing) {
    using Operation = FaultInjectingOps::Operation;
    tree_.Directory("a");
    tree_.File("a/x", 1);
    tree_.Directory("b");
    tree_.File("b/y", 2);
    tree_.File("c", 3);
    const struct {
        Operation operation;
        int first;
        int error;
        const char* message;
    } cases[] = {
        {Operation::ReadEntries, 1, EIO, "I/O error 5"},        // not an empty directory
        {Operation::ReadEntries, 2, EIO, "I/O error 5"},        // a listing cut short
        {Operation::OpenAt, 1, ENOMEM, "I/O error 12"},         // no memory to begin one
        {Operation::OpenAt, 2, EMFILE, "Too many open files"},  // nothing left to give up
        {Operation::StatAt, 2, EIO, "I/O error 5"},
        {Operation::ChangeDirectory, 1, EACCES, "File access denied"},
    };
    for (const auto& c : cases) {
        FaultInjectingOps ops(c.operation, c.first, c.error);
        const int before = OpenDescriptors();
        EXPECT_EQ(Scan(tree_.Root(), nullptr, ops).error, c.message);
        EXPECT_EQ(OpenDescriptors(), before) << c.message;
    }
}

}  // namespace
}  // namespace korvala
