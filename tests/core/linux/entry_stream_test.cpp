// What the one-thread walk tells its entry sink on Linux, and how it counts under each counting
// rule: checked against a walk of the plainest calls, and on the mounts and failures that stop it
// entering a directory.

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/first_links.h"
#include "core/platform/linux/directory_ops.h"
#include "core/platform/linux/directory_tree.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/core/recorded_stream.h"
#include "tests/core/scan_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/expect_or_skip.h"

namespace korvala {
namespace {

using testing::Describe;
using testing::kSeparators;
using testing::RecordingSink;
using testing::ScanTest;

// What one walk leaves behind, copied out so that the next walk cannot change it; `error` stays
// empty unless the walk threw.
struct Walked {
    std::vector<std::string> stream;
    ScanStatistics totals;
    std::string error;
};

// Any sink already set in `options` is replaced by the recording one. A walk that throws still
// returns the calls its sink got before the error, so callers have to check `error` themselves.
Walked WalkWithSink(const std::string& root, const ScanOptions& options,
                    DirectoryOps& ops = SystemDirectoryOps(),
                    SkippedDirectories* skipped = nullptr) {
    RecordingSink sink;
    ScanOptions withSink = options;
    withSink.entries = &sink;
    LinuxDirectoryTree tree(ops);
    Walked walked;
    try {
        RunScan(root, nullptr, kSeparators, tree, skipped, withSink);
    } catch (const Exception& error) {
        walked.error = error.what();
    }
    walked.stream = Describe(sink.calls);
    // `ScanTotals` is shared by every scan in the process, so the figures must be copied before
    // another walk runs.
    walked.totals = ScanTotals;
    return walked;
}

// The stream and figures the walk must give, from readdir and lstat by recursion.
class PlainWalk {
public:
    explicit PlainWalk(const CountingRule& rule) : rule_(rule) {}

    std::vector<std::string> stream;
    std::int64_t fileBytes = 0;
    std::int32_t files = 0;

    // The ASSERT macros return only from the function they stand in, and only from one returning
    // void. So the results are gathered in public members, to be read after this call.
    void Root(const std::string& root) {
        struct stat status {};
        ASSERT_EQ(lstat(root.c_str(), &status), 0);
        // The root is named by its whole path and is the one directory written with counted=0;
        // those below it pass true.
        stream.push_back(Line("enter", root, status, true, false));
        Directory(root);
        stream.emplace_back("leave");
    }

private:
    // Recursion happens in the middle of the listing, so a directory's lines stand between its own
    // enter and leave, at the place where readdir gave its name.
    void Directory(const std::string& path) {
        DIR* listing = opendir(path.c_str());
        ASSERT_NE(listing, nullptr) << path;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            // A dot-name is reported from the listing alone, without lstat, hence the fixed zeros
            // and nlink=1. `.dot` gives kind=1 and is not descended into, so `.dot/inside` never
            // appears, and `.hidden` gives kind=0 without raising `files`.
            if (name[0] == '.' && !rule_.allNames) {
                const int kind = entry->d_type == DT_DIR ? 1 : entry->d_type == DT_REG ? 0 : 2;
                stream.push_back("entry " + name + " kind=" + std::to_string(kind) +
                                 " mark=5 asize=0 dsize=0 ino=0 nlink=1 fs=0 counted=0");
                continue;
            }
            struct stat status {};
            ASSERT_EQ(lstat((path + "/" + name).c_str(), &status), 0);
            if (S_ISDIR(status.st_mode)) {
                stream.push_back(Line("enter", name, status, true, true));
                Directory(path + "/" + name);
                stream.emplace_back("leave");
                continue;
            }
            // Outside disk usage the left side settles it and `links_` is never asked, so each
            // link adds its full size. Under disk usage `links_` decides whether this link's bytes
            // are added.
            const bool counted =
                !rule_.diskUsage || links_.Counts(status.st_dev, status.st_ino, status.st_nlink);
            stream.push_back(Line("entry", name, status, false, counted));
            // Raised even when the bytes are not counted: every link is a file of its own in the
            // file count.
            ++files;
            if (counted) {
                // On Linux st_blocks is in units of 512 bytes whatever the file system's block
                // size. The two rules part most on `a/sparse`, whose st_size is 1073741824 while
                // its blocks cover only what was really allocated.
                fileBytes += rule_.diskUsage ? status.st_blocks * 512 : status.st_size;
            }
        }
        closedir(listing);
    }

    // Must match the text of `Describe` character for character. As mark=0 and fs=0 are fixed, it
    // only fits entries that were not refused, in a tree lying on a single file system. Symbolic
    // links and the fifo get kind=2, since lstat does not follow links.
    static std::string Line(const std::string& call, const std::string& name,
                            const struct stat& status, bool directory, bool counted) {
        const int kind = directory ? 1 : S_ISREG(status.st_mode) ? 0 : 2;
        return call + " " + name + " kind=" + std::to_string(kind) +
               " mark=0 asize=" + std::to_string(status.st_size) +
               " dsize=" + std::to_string(status.st_blocks * 512) +
               " ino=" + std::to_string(status.st_ino) +
               " nlink=" + std::to_string(status.st_nlink) +
               " fs=0 counted=" + std::to_string(static_cast<int>(counted));
    }

    CountingRule rule_;
    // One record for the whole walk, shared by every level of the recursion: with one per
    // directory, `a/y/z` and `second-link` would both have their bytes counted.
    FirstLinks links_;
};

// `name` ends up in the test's name, so it must be unique in the list and hold only letters,
// digits and underscores.
struct RuleCase {
    const char* name;
    CountingRule rule;
};

class EntryStreamTest : public ScanTest, public ::testing::WithParamInterface<RuleCase> {};

// The streams are compared in order without sorting, which relies on an unchanged directory being
// listed alike both times; nothing may touch the tree between the two walks.
TEST_P(EntryStreamTest, GivesEveryEntryInListingOrderWithItsOwnFactsAsAPlainWalkDoes) {
    tree_.Directory("a");
    tree_.File("a/x", 3);
    tree_.Directory("a/y");
    tree_.File("a/y/z", 5000);
    tree_.File("a/sparse", std::int64_t{1} << 30);
    tree_.File(".hidden", 7);
    tree_.Directory(".dot");
    tree_.File(".dot/inside", 9);
    tree_.Symlink("a/x", "link");
    tree_.HardLink("a/y/z", "second-link");
    testing::TempTree outside;
    outside.File("far", 100);
    // This file has two links but only one inside the tree, so its bytes must count although its
    // link count is above 1. A hard link cannot cross file systems, so both temporary trees have
    // to be on the same one.
    ASSERT_EQ(link(outside.Path("far").c_str(), tree_.Path("a/to-outside").c_str()), 0);
    ASSERT_EQ(mkfifo(tree_.Path("fifo").c_str(), 0600), 0);

    const CountingRule rule = GetParam().rule;
    PlainWalk expected(rule);
    expected.Root(tree_.Root());
    const Walked walked = WalkWithSink(tree_.Root(), ScanOptions{.counting = rule});
    EXPECT_EQ(walked.error, "");
    EXPECT_EQ(walked.stream, expected.stream);
    EXPECT_EQ(walked.totals.FileBytes, expected.fileBytes);
    EXPECT_EQ(walked.totals.FileCount, expected.files);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EntryStreamTest,
    ::testing::Values(RuleCase{"Default", {}}, RuleCase{"AllNames", {.allNames = true}},
                      RuleCase{"DiskUsage", {.diskUsage = true}},
                      RuleCase{"AllNamesDiskUsage", {.allNames = true, .diskUsage = true}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Whether `h` or the directory `d` is listed first is up to the file system, so the checks go by
// position in the walk and never by name. All three links share one inode, so the lstat of `d/f`
// gives the right blocks whichever came first.
TEST_F(ScanTest, DiskUsageCountsAFileOfSeveralLinksOnceAtItsFirstLinkInWalkOrder) {
    tree_.Directory("d");
    tree_.File("d/f", 10000);
    tree_.HardLink("d/f", "d/g");
    tree_.HardLink("d/f", "h");
    RecordingSink sink;
    LinuxDirectoryTree tree(SystemDirectoryOps());
    RunScan(tree_.Root(), nullptr, kSeparators, tree, nullptr,
            ScanOptions{.counting = {.diskUsage = true}, .entries = &sink});
    struct stat status {};
    ASSERT_EQ(lstat(tree_.Path("d/f").c_str(), &status), 0);
    EXPECT_EQ(ScanTotals.FileCount, 3);
    EXPECT_EQ(ScanTotals.FileBytes, status.st_blocks * 512);
    std::vector<bool> counted;  // each link's, in the walk's order
    for (const auto& call : sink.calls) {
        if (call.call == testing::RecordedCall::Call::Entry) {
            counted.push_back(call.facts.bytesCounted);
            EXPECT_EQ(call.facts.linkCount, 3U) << call.name;
        }
    }
    EXPECT_EQ(counted, (std::vector<bool>{true, false, false}));
}

// The identity is the pair of device and inode, not the name. Without `export` the 55 bytes become
// 5, and the stream is just the root's enter, `keep` and the root's leave.
TEST_F(ScanTest, FileLeftOutByIdentityIsNeitherCountedNorReported) {
    tree_.File("keep", 5);
    tree_.File("export", 50);
    struct stat status {};
    ASSERT_EQ(lstat(tree_.Path("export").c_str(), &status), 0);
    const Walked walked =
        WalkWithSink(tree_.Root(), ScanOptions{.leftOut = {{status.st_dev, status.st_ino}}});
    EXPECT_EQ(walked.totals.FileCount, 1);
    EXPECT_EQ(walked.totals.FileBytes, 5);
    ASSERT_EQ(walked.stream.size(), 3U);
    // Eleven characters take in the space after the name, so a longer name starting with `keep`
    // would not match.
    EXPECT_EQ(walked.stream[1].substr(0, 11), "entry keep ");
}

// The real calls, except that the directory named `unlisted` may be entered but not read, and
// the one named `failing` cannot be opened at all.
class UnreadableOps final : public PosixDirectoryOps {
public:
    // Failures are returned as negative errno values, not through errno. An O_PATH open only gets
    // a handle to the directory, so letting it through while refusing the others makes `unlisted`
    // enterable but not listable, even for root, whom mode bits would not stop.
    int OpenAt(int dirFd, const char* name, int flags) override {
        if (std::strcmp(name, "failing") == 0) {
            return -EIO;
        }
        if (std::strcmp(name, "unlisted") == 0 && (flags & O_PATH) == 0) {
            return -EACCES;
        }
        return PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }
};

// Only the kind and mark of each call: what a refusal changes.
std::vector<std::string> Shapes(const std::vector<std::string>& stream) {
    // Turns `entry unlisted kind=1 mark=4 asize=...` into `entry kind=1 mark=4`; a `leave` has no
    // ` asize=` and passes unchanged. The first match of each label is used, so names in these
    // tests must not contain ` kind=` or ` asize=`.
    std::vector<std::string> shapes;
    for (const std::string& line : stream) {
        const std::size_t size = line.find(" asize=");
        const std::size_t name = line.find(' ');
        shapes.push_back(size == std::string::npos
                             ? line
                             : line.substr(0, name) +
                                   line.substr(line.find(" kind="), size - line.find(" kind=")));
    }
    return shapes;
}

// The first walk has no `skipped` list and still ends without error, so a refused listing does not
// stop a walk. The second has one, and only `failing` lands in it. Both directories show up as
// mark=4 and both count in FolderCount.
TEST_F(ScanTest, DirectoryEnteredButNotListedOrLeftOutByKeepingGoingIsAnUnreadableEntry) {
    tree_.Directory("unlisted");
    tree_.File("unlisted/hidden-by-mode", 4);
    const Walked unlisted = [&] {
        UnreadableOps ops;
        return WalkWithSink(tree_.Root(), ScanOptions{}, ops);
    }();
    EXPECT_EQ(unlisted.error, "");
    EXPECT_EQ(Shapes(unlisted.stream),
              (std::vector<std::string>{"enter kind=1 mark=0", "entry kind=1 mark=4", "leave"}));
    EXPECT_EQ(unlisted.totals.FolderCount, 1);

    tree_.Directory("failing");
    SkippedDirectories skipped;
    UnreadableOps ops;
    const Walked failing = WalkWithSink(tree_.Root(), ScanOptions{}, ops, &skipped);
    EXPECT_EQ(failing.error, "");
    ASSERT_EQ(skipped.size(), 1U);
    // The four distinct lines are the root's enter, the two entries, told apart by name, and the
    // leave. The entries may come in either order, so the loop below only checks that each shape
    // is an expected one.
    EXPECT_EQ(std::set<std::string>(failing.stream.begin(), failing.stream.end()).size(), 4U);
    EXPECT_EQ(failing.totals.FolderCount, 2);
    for (const std::string& shape : Shapes(failing.stream)) {
        EXPECT_TRUE(shape == "enter kind=1 mark=0" || shape == "entry kind=1 mark=4" ||
                    shape == "leave")
            << shape;
    }
}

// Mounts below the root in a mount namespace of a child's own: a loop, a pseudo file system
// and another file system, each counted and entered or not as the rule says.
std::string MountedShapes(const std::string& root, const CountingRule& rule) {
    // The child can hand back only a string, so the shapes are joined with semicolons and a skip
    // or failure travels as text too. The mounts need no unmounting: they go with the namespace
    // when the child exits.
    return testing::RunInChild([&] {
        if (geteuid() != 0) {
            return testing::Skip("mounting proc and tmpfs needs root");
        }
        if (std::string failed = testing::EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        // The chain stops at the first mount that fails, so errno still belongs to that one when
        // the message is built.
        if (mount(root.c_str(), (root + "/loop").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount("proc", (root + "/proc").c_str(), "proc", 0, nullptr) != 0 ||
            mount("tmpfs", (root + "/other").c_str(), "tmpfs", 0, nullptr) != 0) {
            return testing::Skip(std::string("mounting: ") + std::strerror(errno));
        }
        // Created after the mount, so the file lies on the tmpfs and not in the directory beneath;
        // seeing it in the stream proves the walk went in.
        const int fd = open((root + "/other/f").c_str(), O_CREAT | O_WRONLY, 0600);
        close(fd);
        std::string text;
        for (const std::string& line :
             Shapes(WalkWithSink(root, ScanOptions{.counting = rule}).stream)) {
            text += line + ";";
        }
        return text;
    });
}

TEST_F(ScanTest, LoopPseudoAndOtherFileSystemAreMarkedEntriesAndOneFileSystemEntersNoOther) {
    // One entry each, so that the listing's order does not matter: each run is alone at its
    // level.
    tree_.Directory("loop");
    tree_.Directory("proc");
    tree_.Directory("other");
    const std::string plain = MountedShapes(tree_.Root(), {});
    // The child cannot skip the test on the parent's behalf, so its text is checked for the
    // prefix, whose 6 characters are then cut off.
    if (plain.rfind("SKIP: ", 0) == 0) {
        GTEST_SKIP() << plain.substr(6);
    }
    EXPECT_NE(plain.find("entry kind=1 mark=2;"), std::string::npos) << plain;  // the loop
    EXPECT_NE(plain.find("entry kind=1 mark=1;"), std::string::npos) << plain;  // proc
    EXPECT_NE(plain.find("enter kind=1 mark=0;entry kind=0 mark=0;leave;"), std::string::npos)
        << plain;  // the other file system, entered
    const std::string one = MountedShapes(tree_.Root(), {.oneFileSystem = true});
    EXPECT_NE(one.find("entry kind=1 mark=3;"), std::string::npos) << one;
    // `f` is the only regular file in the tree, so no entry of kind 0 means the tmpfs was not
    // entered.
    EXPECT_EQ(one.find("entry kind=0"), std::string::npos) << one;
}

TEST_F(ScanTest, FileSystemsAreNumberedInTheOrderTheWalkMeetsThem) {
    tree_.Directory("other");
    const std::string summary = testing::RunInChild([&] {
        if (geteuid() != 0) {
            return testing::Skip("mounting tmpfs needs root");
        }
        if (std::string failed = testing::EnterPrivateMountNamespace(); !failed.empty()) {
            return failed;
        }
        if (mount("tmpfs", tree_.Path("other").c_str(), "tmpfs", 0, nullptr) != 0) {
            return testing::Skip(std::string("mounting tmpfs: ") + std::strerror(errno));
        }
        std::string text;
        // Looping over a member of the returned temporary keeps the whole `Walked` alive until the
        // loop ends.
        for (const std::string& line : WalkWithSink(tree_.Root(), ScanOptions{}).stream) {
            const std::size_t fs = line.find(" fs=");
            // Four characters hold `fs=` and a single digit, enough for the numbers 0 and 1 here.
            // The root's file system comes first and gets 0, the tmpfs 1, and the lines without a
            // number are the two leaves.
            text += fs == std::string::npos ? "leave;" : line.substr(fs + 1, 4) + ";";
        }
        return text;
    });
    testing::ExpectOrSkip(summary, "fs=0;fs=1;leave;leave;");
}

// `a/x` and `x2` share an inode under the disk usage rule, so every job count must also agree on
// which of the two links carries the bytes.
TEST_F(ScanTest, EveryJobCountGivesTheOneThreadStreamAndFigures) {
    tree_.Directory("a");
    tree_.File("a/x", 3);
    tree_.Directory("a/b");
    tree_.File("a/b/y", 30);
    tree_.File(".z", 300);
    tree_.HardLink("a/x", "x2");
    std::vector<std::string> first;
    ScanStatistics firstTotals;
    // 1 has to stay first: its pass sets the stream and totals the later passes are compared with.
    for (const unsigned jobs : {1U, 2U, 16U}) {
        RecordingSink sink;
        RunScan(tree_.Root(), nullptr, kSeparators,
                ScanOptions{.jobs = jobs, .counting = {.diskUsage = true}, .entries = &sink});
        if (jobs == 1) {
            first = Describe(sink.calls);
            firstTotals = ScanTotals;
        }
        EXPECT_EQ(Describe(sink.calls), first) << jobs << " jobs";
        EXPECT_EQ(ScanTotals, firstTotals) << jobs << " jobs";
    }
    EXPECT_EQ(first.size(), 10U);  // the root, 2 directories, 4 entries, 3 ends
}

}  // namespace
}  // namespace korvala
