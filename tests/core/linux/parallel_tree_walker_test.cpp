#include "core/platform/linux/parallel_tree_walker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/linux/directory_tree.h"
#include "core/platform/volumes.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/core/linux/fault_injecting_ops.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_or_skip.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::DropRootPrivileges;
using testing::EnterPrivateMountNamespace;
using testing::ExpectOrSkip;
using testing::FaultInjectingOps;
using testing::RunInChild;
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
    } catch (const std::exception& error) {
        return "error=" + ErrorMessageOf(error);
    }
    const ScanStatistics& t = ScanTotals;
    return "complete items=" + std::to_string(t.ItemCount) +
           " files=" + std::to_string(t.FileCount) + " folders=" + std::to_string(t.FolderCount) +
           " bytes=" + std::to_string(t.FileBytes) + " total=" + std::to_string(t.TotalSize) +
           " last=" + last;
}

std::string OneThread(const std::string& root, DirectoryOps& ops = SystemDirectoryOps()) {
    const std::string startedIn = CurrentDirectory();
    std::string summary = Summary([&](const ProgressSink& sink) {
        LinuxDirectoryTree tree(ops);
        RunScan(root, sink, kSeparators, tree);
    });
    ChangeDirectory(startedIn);
    return summary;
}

std::string Parallel(const std::string& root, unsigned workers = kManyWorkers,
                     DirectoryOps& ops = SystemDirectoryOps()) {
    return Summary(
        [&](const ProgressSink& sink) { RunParallelScan(root, workers, sink, kSeparators, ops); });
}

// Both walks, and whether they agree, as one text a child process can hand back.
std::string Compared(const std::string& root, unsigned workers = kManyWorkers) {
    const std::string one = OneThread(root);
    const std::string parallel = Parallel(root, workers);
    return one == parallel ? "same " + one : "one-thread: " + one + "\nparallel: " + parallel;
}

bool IsOnTmpfs(const char* path) {
    struct statfs fileSystem {};
    return statfs(path, &fileSystem) == 0 && fileSystem.f_type == TMPFS_MAGIC;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

std::string LimitOpenFiles(rlim_t limit) {
    const struct rlimit newLimit { limit, limit };
    return setrlimit(RLIMIT_NOFILE, &newLimit) == 0
               ? ""
               : std::string("setrlimit: ") + std::strerror(errno);
}

struct Fixture {
    const char* name;
    std::function<void(const TempTree&)> make;
};

void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.name;
}

void MakeMixed(const TempTree& tree) {
    tree.Directory("a");
    tree.File("a/x", 3);
    tree.Directory("a/y");
    tree.File("a/y/z", 5);
    tree.File("b", 7);
    tree.File("a.b", 2);
    tree.File("empty");
    tree.File("no-access", 11);
    tree.Chmod("no-access", 0);
    tree.HardLink("b", "b-again");
    tree.Symlink("/", "link-to-root");
    tree.Symlink("nowhere", "broken");
    tree.File("sparse", std::int64_t{8} << 30);
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0644), 0);
    tree.File(".profile", 100);
    tree.Directory(".cache");
    tree.File(".cache/inside", 1000);
    tree.Directory("only-dots");
    tree.File("only-dots/.hidden", 9);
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

class ParallelFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(ParallelFixtureTest, GivesTheFiguresAndLastLineOfTheOneThreadWalk) {
    const TempTree tree;
    GetParam().make(tree);
    for (const unsigned workers : {2U, kManyWorkers}) {
        const std::string one = OneThread(tree.Root());
        EXPECT_EQ(Parallel(tree.Root(), workers), one) << workers << " workers";
        EXPECT_EQ(one.rfind("complete", 0), 0u) << one;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, ParallelFixtureTest,
                         ::testing::Values(Fixture{"Empty", [](const TempTree&) {}},
                                           Fixture{"OnlyDotNames",
                                                   [](const TempTree& t) {
                                                       t.File(".profile", 10);
                                                       t.Directory(".cache");
                                                   }},
                                           Fixture{"FileAndEmptyDirectory",
                                                   [](const TempTree& t) {
                                                       t.File("ten", 10);
                                                       t.Directory("empty");
                                                   }},
                                           Fixture{"Mixed", MakeMixed},
                                           Fixture{"Bushy", MakeBushy}),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

// Shapes that strain the descriptors: a chain far deeper than the open-file limit, one directory
// holding far more subdirectories than it, and combs (a chain with an empty directory beside
// every level) too deep to be handed over, so that one worker keeps levels with a directory left
// to enter, gives their descriptors up and has to come back to them.
struct Shape {
    const char* name;
    std::function<void(const TempTree&)> make;
    const char* figures;
    rlim_t descriptorLimit;  // 0: the limit the test runs with
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

void MakeWide(const TempTree& tree, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(mkdir(tree.Path(std::to_string(i)).c_str(), 0755), 0) << i;
    }
}

// Below `relative`, `depth` levels that each hold "d" (the next level) and "e" (empty). Which of
// the two a listing gives first is up to the file system, so combs are made both ways round.
void MakeComb(const TempTree& tree, const std::string& relative, int depth, bool leafFirst) {
    const int top = open(tree.Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    int dir = top;
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(mkdirat(dir, leafFirst ? "e" : "d", 0755), 0);
        ASSERT_EQ(mkdirat(dir, leafFirst ? "d" : "e", 0755), 0);
        const int next = openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(next, 0);
        close(dir);
        dir = next;
    }
    close(dir);
}

class ParallelShapeTest : public ::testing::TestWithParam<Shape> {};

TEST_P(ParallelShapeTest, IsWalkedToTheOneThreadFiguresWithoutLeakingDescriptors) {
    const Shape& shape = GetParam();
    const TempTree tree(IsOnTmpfs("/dev/shm") ? "/dev/shm" : "");
    shape.make(tree);
    const std::string summary = RunInChild([&] {
        if (shape.descriptorLimit != 0) {
            if (std::string failed = LimitOpenFiles(shape.descriptorLimit); !failed.empty()) {
                return failed;
            }
        }
        const int before = OpenDescriptors();
        std::string compared = Compared(tree.Root());
        const int after = OpenDescriptors();
        return after == before ? compared : compared + " leaked " + std::to_string(after - before);
    });
    EXPECT_EQ(summary.substr(0, summary.find(" total=")),
              std::string("same complete ") + shape.figures);
}

void MakeChain100000(const TempTree& tree) {
    tree.Chain("", 100'000, 1);
}
void MakeCombs(const TempTree& tree) {
    tree.Directory("x");
    tree.Directory("y");
    MakeComb(tree, "x", 1500, false);
    MakeComb(tree, "y", 1500, true);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ParallelShapeTest,
    ::testing::Values(Shape{"Chain100000", MakeChain100000,
                            "items=200001 files=100000 folders=100000 bytes=100000", 0},
                      Shape{"Chain100000Limit256", MakeChain100000,
                            "items=200001 files=100000 folders=100000 bytes=100000", 256},
                      Shape{"Chain1000Limit12", [](const TempTree& t) { t.Chain("", 1'000, 1); },
                            "items=2001 files=1000 folders=1000 bytes=1000", 12},
                      Shape{"Wide100000Limit256", [](const TempTree& t) { MakeWide(t, 100'000); },
                            "items=100001 files=0 folders=100000 bytes=0", 256},
                      Shape{"CombsLimit256", MakeCombs, "items=6003 files=0 folders=6002 bytes=0",
                            256}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// The real system calls, except that just before the first climb through ".." (one "..", or
// several joined by "/") the directory it starts from is moved to as many levels below `outside`,
// less one, so that the climb ends there instead of at the directory it is after; and it notes
// any status call of a name "bait", which only `outside` holds.
class MovingOnClimbOps final : public PosixDirectoryOps {
public:
    explicit MovingOnClimbOps(const TempTree& outside) : outside_(outside) {}

    int OpenAt(int dirFd, const char* name, int flags) override {
        if (std::strncmp(name, "..", 2) == 0 && !moved_.exchange(true)) {
            char from[PATH_MAX];
            const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
            const ssize_t length = readlink(link.c_str(), from, sizeof from - 1);
            std::string to = outside_.Root();
            for (std::size_t up = (std::strlen(name) + 1) / 3; up > 1; --up) {
                to += "/p";
                mkdir(to.c_str(), 0755);
            }
            if (length > 0) {
                from[length] = '\0';
                renamed_ = rename(from, (to + "/moved").c_str()) == 0;
            }
        }
        return PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }
    int StatAt(int dirFd, const char* name, struct stat* status) override {
        if (std::strcmp(name, "bait") == 0) {
            escaped_ = true;
        }
        return PosixDirectoryOps::StatAt(dirFd, name, status);
    }

    bool Renamed() const { return renamed_; }
    bool Escaped() const { return escaped_; }

private:
    const TempTree& outside_;
    std::atomic<bool> moved_{false};
    std::atomic<bool> renamed_{false};
    std::atomic<bool> escaped_{false};
};

TEST(ParallelWalk, LevelReopenedThroughDotDotMustBeTheDirectoryLeft) {
    const TempTree tree(IsOnTmpfs("/dev/shm") ? "/dev/shm" : "");
    MakeCombs(tree);
    // Where the climb ends: a walk that did not check would go on into these instead of the
    // comb's own "d" and "e".
    const TempTree outside(IsOnTmpfs("/dev/shm") ? "/dev/shm" : "");
    for (const char* name : {"d", "e"}) {
        outside.Directory(name);
        outside.File(std::string(name) + "/bait", 1);
    }
    const std::string summary = RunInChild([&] {
        if (std::string failed = LimitOpenFiles(256); !failed.empty()) {
            return failed;
        }
        MovingOnClimbOps ops(outside);
        const std::string result = Parallel(tree.Root(), 4, ops);
        return std::string(ops.Renamed() ? "moved " : "not moved ") +
               (ops.Escaped() ? "escaped " : "") + result;
    });
    EXPECT_EQ(summary, "moved error=File not found");
}

TEST(ParallelWalk, RootFartherDownThanPathMaxIsEnteredListedAndWalkedByBothWalks) {
    // The system refuses such a path whole; `cd` there, the directory list there and a scan of
    // "." must work all the same.
    const TempTree tree;
    const std::string name(200, 'd');
    tree.Chain("", 30, 1, name);
    std::string root = tree.Root();
    for (int i = 0; i < 25; ++i) {
        root += "/" + name;
    }
    ASSERT_GT(root.size(), std::size_t{PATH_MAX});
    const std::string startedIn = CurrentDirectory();
    ChangeDirectory(root);
    EXPECT_EQ(CurrentDirectory(), root);
    ChangeDirectory(startedIn);
    EXPECT_EQ(SubdirectoryNames(root), std::vector<std::string>{name});
    struct stat status {};
    ASSERT_EQ(lstat(tree.Path(name).c_str(), &status), 0);
    EXPECT_EQ(Compared(root),
              "same complete items=12 files=6 folders=5 bytes=6 total=" +
                  std::to_string(6 + 5 * status.st_size) + " last=" + root +
                  "  11  files and folders    Size: " + std::to_string(6 + 5 * status.st_size));
}

// The real system calls, but the end of every listing comes late, as on a slow disk: the
// periodic progress then sees each directory's figures before the walk goes on, the last
// directory's included.
class LateEndOfListingOps final : public PosixDirectoryOps {
public:
    long ReadEntries(int fd, char* buffer, std::size_t size) override {
        const long read = PosixDirectoryOps::ReadEntries(fd, buffer, size);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        return read;
    }
};

TEST(ParallelWalk, ProgressEndsWithTheLastEntrysLineOnceEvenWhenItWasSeenBeforeTheEnd) {
    const TempTree tree;
    tree.Directory("a");
    tree.File("a/one", 1);
    tree.File("a/two", 2);
    tree.File("three", 3);
    LateEndOfListingOps ops;
    std::vector<std::string> lines;
    RunParallelScan(
        tree.Root(), 2, [&](std::string_view line) { lines.emplace_back(line); }, kSeparators, ops);
    ASSERT_FALSE(lines.empty());
    struct stat folder {};
    ASSERT_EQ(lstat(tree.Path("a").c_str(), &folder), 0);
    EXPECT_EQ(lines.back(), tree.Root() + "  4  files and folders    Size: " +
                                std::to_string(6 + folder.st_size));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_NE(lines[i], lines[i - 1]) << "line " << i << " again";
    }
}

TEST(ParallelWalk, WithNoThreadToBeHadWalksOnTheCallingThread) {
    const TempTree tree;
    MakeBushy(tree);
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        // The user already has this process, so no thread more may be made.
        const struct rlimit limit { 1, 1 };
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) {
            return std::string("setrlimit: ") + std::strerror(errno);
        }
        return Compared(tree.Root()).substr(0, 14);
    });
    EXPECT_EQ(summary, "same complete ");
}

TEST(ParallelWalk, DescriptorsInheritedOpenAreLeftOutOfTheWorkersShare) {
    const TempTree tree;
    MakeBushy(tree);
    const std::string summary = RunInChild([&] {
        constexpr rlim_t kLimit = 1024;
        if (std::string failed = LimitOpenFiles(kLimit); !failed.empty()) {
            return failed;
        }
        // What a parent that leaks its descriptors leaves a program: all but a few dozen.
        while (OpenDescriptors() < static_cast<int>(kLimit) - 40) {
            if (dup(STDIN_FILENO) < 0) {
                return std::string("dup: ") + std::strerror(errno);
            }
        }
        return Compared(tree.Root()).substr(0, 14);
    });
    EXPECT_EQ(summary, "same complete ");
}

// Below `dir`, two directories "l" and "r" in each of `depth` levels: 2^(depth+1) - 2 in all,
// every level but the last with a directory left to enter when the walk goes into the first.
void MakeBinaryTree(int dir, int depth) {
    if (depth == 0) {
        return;
    }
    for (const char* name : {"l", "r"}) {
        ASSERT_EQ(mkdirat(dir, name, 0755), 0);
        const int below = openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(below, 0);
        MakeBinaryTree(below, depth - 1);
        close(below);
    }
}

// Fewer descriptors than the workers asked for would like: the walk goes on with fewer workers,
// or one, and never fails where the one-thread walk does not.
struct ScarceDescriptors {
    const char* name;
    rlim_t limit;
    int taken;  // descriptors the process holds open before the walk, as a leaky parent leaves
};

void PrintTo(const ScarceDescriptors& scarce, std::ostream* out) {
    *out << scarce.name;
}

class ScarceDescriptorTest : public ::testing::TestWithParam<ScarceDescriptors> {};

TEST_P(ScarceDescriptorTest, TwoWorkersWalkABinaryTreeAsOneThreadDoes) {
    const ScarceDescriptors& scarce = GetParam();
    const TempTree tree(IsOnTmpfs("/dev/shm") ? "/dev/shm" : "");
    const int root = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
    MakeBinaryTree(root, 14);
    close(root);
    const std::string summary = RunInChild([&] {
        if (std::string failed = LimitOpenFiles(scarce.limit); !failed.empty()) {
            return failed;
        }
        while (OpenDescriptors() - 1 < scarce.taken) {  // less the listing's own
            if (dup(STDIN_FILENO) < 0) {
                return std::string("dup: ") + std::strerror(errno);
            }
        }
        return Compared(tree.Root(), 2);
    });
    EXPECT_EQ(summary.substr(0, summary.find(" total=")),
              "same complete items=32767 files=0 folders=32766 bytes=0");
}

INSTANTIATE_TEST_SUITE_P(Limits, ScarceDescriptorTest,
                         ::testing::Values(ScarceDescriptors{"Limit12", 12, 0},
                                           ScarceDescriptors{"Limit14", 14, 0},
                                           ScarceDescriptors{"Limit17", 17, 0},
                                           ScarceDescriptors{"Taken1010Of1024", 1024, 1010},
                                           ScarceDescriptors{"Taken1012Of1024", 1024, 1012}),
                         [](const ::testing::TestParamInfo<ScarceDescriptors>& info) {
                             return std::string(info.param.name);
                         });

TEST(ParallelWalk, LittleAddressSpaceMeansFewerWorkersNotAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit a small address space";
#else
    const TempTree tree;
    MakeBushy(tree);
    const std::string summary = RunInChild([&] {
        const std::string expected = OneThread(tree.Root());
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t mapped = 0;
        while (std::getline(status, line)) {
            if (line.rfind("VmSize:", 0) == 0) {
                mapped = static_cast<rlim_t>(std::stol(line.substr(7))) << 10;
            }
        }
        if (mapped == 0) {
            return std::string("no VmSize in /proc/self/status");
        }
        // From room for one thread and little more to room for a few dozen threads' default
        // stacks, never for 64: somewhere in between, a thread would start and then find no
        // memory for its walk.
        for (rlim_t more = 10; more <= 330; more += 20) {
            const struct rlimit limit { mapped + (more << 20), RLIM_INFINITY };
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                return std::string("setrlimit: ") + std::strerror(errno);
            }
            if (const std::string parallel = Parallel(tree.Root(), 64); parallel != expected) {
                return std::to_string(more) + " MiB more: " + parallel;
            }
        }
        return std::string("same");
    });
    EXPECT_EQ(summary, "same");
#endif
}

TEST(ParallelWalk, BindMountsAreEnteredUnlessTheyLoopBackOntoTheirOwnPath) {
    const TempTree tree;
    tree.Directory("a");
    tree.File("a/f", 10);
    tree.Directory("a/loop");  // the root again: counted, not entered
    tree.Directory("b");
    tree.Directory("b/c");
    tree.File("b/c/g", 5);
    tree.Chain("b/c", 30, 1);
    tree.Directory("again");  // b/c again, beside it and not above it: entered
    const std::string summary = RunInChild([&] {
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        for (const auto& [from, to] : {std::pair{tree.Root(), tree.Path("a/loop")},
                                       std::pair{tree.Path("b/c"), tree.Path("again")}}) {
            if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                return testing::Skip(std::string("bind mount: ") + std::strerror(errno));
            }
        }
        return Compared(tree.Root());
    });
    ExpectOrSkip(summary.substr(0, summary.find(" total=")),
                 // a, a/f, a/loop, b, b/c, again; b/c and again hold g and 30 levels of d and f.
                 "same complete items=129 files=63 folders=65 bytes=80");
}

TEST(ParallelWalk, PseudoFileSystemBelowTheRootIsCountedButNotEntered) {
    const TempTree tree;
    tree.Directory("proc");
    tree.File("f", 3);
    const std::string summary = RunInChild([&] {
        if (geteuid() != 0) {
            return testing::Skip("mounting proc needs root");
        }
        if (std::string failed = EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        if (mount("proc", tree.Path("proc").c_str(), "proc", 0, nullptr) != 0) {
            return testing::Skip(std::string("mounting proc: ") + std::strerror(errno));
        }
        return Compared(tree.Root());
    });
    ExpectOrSkip(summary.substr(0, summary.find(" total=")),
                 "same complete items=3 files=1 folders=1 bytes=3");
}

struct Permissions {
    const char* name;
    mode_t mode;  // of the directory "d", which holds `files` files
    int files;
    mode_t rootMode;     // of the root
    const char* result;  // how both walks end: "complete" or the error
};

void PrintTo(const Permissions& permissions, std::ostream* out) {
    *out << permissions.name;
}

class ParallelPermissionTest : public ::testing::TestWithParam<Permissions> {};

TEST_P(ParallelPermissionTest, EndsAsTheOneThreadWalkDoesForAnOrdinaryUser) {
    const Permissions p = GetParam();
    const TempTree tree;
    tree.Directory("d");
    for (int i = 0; i < p.files; ++i) {
        tree.File("d/" + std::to_string(i), 4);
    }
    tree.File("f", 1);
    tree.Chmod("d", p.mode);
    tree.Chmod("", p.rootMode);
    const std::string summary = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        return Compared(tree.Root());
    });
    EXPECT_EQ(summary.rfind(std::string("same ") + p.result, 0), 0u) << summary;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ParallelPermissionTest,
    ::testing::Values(Permissions{"Locked", 0, 2, 0755, "error=File access denied"},
                      Permissions{"LockedAndEmpty", 0, 0, 0755, "error=File access denied"},
                      Permissions{"SearchNotRead", 0311, 2, 0755, "complete"},
                      Permissions{"ReadNotSearch", 0644, 2, 0755, "error=File access denied"},
                      Permissions{"ReadNotSearchEmpty", 0644, 0, 0755, "error=File access denied"},
                      Permissions{"RootSearchNotRead", 0755, 2, 0311, "complete"}),
    [](const ::testing::TestParamInfo<Permissions>& info) { return std::string(info.param.name); });

TEST(ParallelWalk, FailedSystemCallsEndTheScanWithTheirErrorAndLeakNothing) {
    using Operation = FaultInjectingOps::Operation;
    const TempTree tree;
    for (const char* directory : {"a", "b", "c", "d"}) {
        tree.Directory(directory);
        tree.File(std::string(directory) + "/x", 1);
        tree.Directory(std::string(directory) + "/y");
    }
    tree.File("f", 3);
    const struct {
        Operation operation;
        int first;
        int error;
        const char* message;
    } cases[] = {
        {Operation::ReadEntries, 2, EIO, "I/O error 5"},  // a listing cut short
        {Operation::ReadEntries, 5, EIO, "I/O error 5"},  // one below the root
        {Operation::OpenAt, 1, ENOMEM, "I/O error 12"},
        {Operation::OpenAt, 3, EMFILE, "Too many open files"},  // nothing left to give up
        {Operation::StatAt, 4, EIO, "I/O error 5"},
    };
    for (const auto& c : cases) {
        const int before = OpenDescriptors();
        FaultInjectingOps oneThreadOps(c.operation, c.first, c.error);
        EXPECT_EQ(OneThread(tree.Root(), oneThreadOps), std::string("error=") + c.message);
        FaultInjectingOps parallelOps(c.operation, c.first, c.error);
        EXPECT_EQ(Parallel(tree.Root(), kManyWorkers, parallelOps),
                  std::string("error=") + c.message);
        EXPECT_EQ(OpenDescriptors(), before) << c.message;
    }
}

TEST(ParallelWalk, SumsOfAllWorkersPastTheirRangeAreAnOverflow) {
    // tmpfs takes sparse files up to 2^63 - 1 bytes; two of 2^62 in different directories, so
    // that different workers may count them, overflow a signed 64-bit sum only together.
    if (!IsOnTmpfs("/dev/shm")) {
        GTEST_SKIP() << "needs /dev/shm on tmpfs for files of 2^62 bytes";
    }
    const TempTree huge("/dev/shm");
    huge.Directory("a");
    huge.Directory("b");
    huge.File("a/one", std::int64_t{1} << 62);
    huge.File("b/two", std::int64_t{1} << 62);
    EXPECT_EQ(Parallel(huge.Root()), "error=Integer overflow");
    EXPECT_EQ(OneThread(huge.Root()), "error=Integer overflow");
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
            ParallelTreeWalker(tree.Root(), 4, nullptr, kSeparators, totals, SystemDirectoryOps())
                .Walk(),
            EIntOverflow)
            << "preset " << i;
    }
    ScanStatistics atTheLimit;
    atTheLimit.ItemCount = INT32_MAX - 2;  // two entries more fit exactly
    ParallelTreeWalker(tree.Root(), 4, nullptr, kSeparators, atTheLimit, SystemDirectoryOps())
        .Walk();
    EXPECT_EQ(atTheLimit.ItemCount, INT32_MAX);
}

// A process that keeps changing the tree: moves a directory out and puts a symbolic link to the
// outside in its place, moves it back, makes and removes directories and files.
pid_t StartChangingTree(const TempTree& tree, const TempTree& outside) {
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    for (unsigned round = 0;; ++round) {
        const std::string victim = tree.Path("t" + std::to_string(round % 6));
        const std::string away = outside.Path("away");
        if (rename(victim.c_str(), away.c_str()) == 0) {
            symlink(outside.Root().c_str(), victim.c_str());
            unlink(victim.c_str());
            rename(away.c_str(), victim.c_str());
        }
        const std::string fresh = tree.Path("t" + std::to_string(round % 6) + "/new");
        mkdir(fresh.c_str(), 0755);
        close(open((fresh + "/f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        unlink((fresh + "/f").c_str());
        rmdir(fresh.c_str());
    }
}

TEST(ParallelWalk, TreeChangedWhileManyWorkersWalkItEndsInAnErrorOrAPlausibleTotal) {
    const TempTree tree;
    const TempTree outside;
    constexpr std::int64_t kBait = std::int64_t{1} << 40;
    outside.File("bait", kBait);  // would show in the bytes if the walk left the root
    int most = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string top = "t" + std::to_string(i);
        tree.Directory(top);
        for (int j = 0; j < 20; ++j) {
            tree.Directory(top + "/" + std::to_string(j));
            tree.File(top + "/" + std::to_string(j) + "/f", 1);
        }
        tree.Chain(top, 20, 1);
        most += 20 + 20 + 20 + 20 + 1 + 2;  // what is there, and what the other process adds
    }
    const pid_t changer = StartChangingTree(tree, outside);
    ASSERT_GT(changer, 0);
    int complete = 0;
    for (int scan = 0; scan < 30; ++scan) {
        const std::string summary = Parallel(tree.Root(), 32);
        if (summary.rfind("error=", 0) == 0) {
            EXPECT_TRUE(summary == "error=File not found" || summary == "error=Invalid filename")
                << summary;
            continue;
        }
        ++complete;
        const ScanStatistics& t = ScanTotals;
        EXPECT_LT(t.FileBytes, kBait) << summary;
        EXPECT_LE(t.FileCount + t.FolderCount, most) << summary;
    }
    kill(changer, SIGKILL);
    waitpid(changer, nullptr, 0);
    RecordProperty("complete scans", complete);
}

}  // namespace
}  // namespace korvala
