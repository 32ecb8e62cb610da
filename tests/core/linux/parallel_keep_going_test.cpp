// The parallel walk that keeps going leaves out what the one-thread walk leaves out, and names
// it in that walk's order, however the directories were handed between threads.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/linux/directory_tree.h"
#include "core/platform/linux/parallel_tree_walker.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::DropRootPrivileges;
using testing::RunInChild;
using testing::TempTree;

const Separators kSeparators{".", ","};

// The real system calls, except that a directory whose name begins with "noopen" cannot be
// opened and one whose inode is in `unlistable` cannot be listed to its end: failures of the system
// that file modes cannot make, and that keep a directory out as a locked one does.
class FailingDirectoriesOps final : public PosixDirectoryOps {
public:
    explicit FailingDirectoriesOps(std::set<ino_t> unlistable)
        : unlistable_(std::move(unlistable)) {}

    int OpenAt(int dirFd, const char* name, int flags) override {
        return std::string_view(name).starts_with("noopen")
                   ? -EIO
                   : PosixDirectoryOps::OpenAt(dirFd, name, flags);
    }
    long ReadEntries(int fd, char* buffer, std::size_t size) override {
        struct stat status {};
        // Cut short after the first part, which the parallel walk has counted by then.
        if (fstat(fd, &status) == 0 && unlistable_.contains(status.st_ino) &&
            lseek(fd, 0, SEEK_CUR) != 0) {
            return -EIO;
        }
        return PosixDirectoryOps::ReadEntries(fd, buffer, size);
    }

private:
    const std::set<ino_t> unlistable_;
};

// A tree with directories kept out in every way the walk knows, at every depth and in many
// places of their parents' listings: many siblings, so that workers hand them to each other,
// each with its own; a chain too deep to be handed over whole, with one beside it every few
// levels. Returns the inodes of the directories that cannot be listed.
std::set<ino_t> MakeTreeWithDirectoriesKeptOut(const TempTree& tree) {
    std::set<ino_t> unlistable;
    const auto keepOut = [&](const std::string& path, int kind) {
        tree.Directory(path);
        tree.File(path + "/inside", 5);
        tree.Directory(path + "/below");
        tree.File(path + "/below/deeper", 7);
        switch (kind % 5) {
            case 0:
                tree.Chmod(path, 0);
                break;  // neither read nor searched
            case 1:
                tree.Chmod(path, 0644);
                break;  // read but not searched
            case 2:
                tree.Chmod(path, 0311);
                break;  // searched but not read: empty, not out
            case 3: {
                struct stat status {};
                ::stat(tree.Path(path).c_str(), &status);
                unlistable.insert(status.st_ino);
                break;
            }
            default:
                break;  // its name cannot be opened
        }
    };
    int kind = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string sibling = "d" + std::to_string(i);
        tree.Directory(sibling);
        tree.File(sibling + "/f", 3);
        for (int j = 0; j < 4; ++j) {
            tree.Directory(sibling + "/s" + std::to_string(j));
            tree.File(sibling + "/s" + std::to_string(j) + "/g", 2);
        }
        if (i % 3 == 0) {
            keepOut(sibling + "/s1/" + (kind % 5 == 4 ? "noopen" : "out"), kind);
            ++kind;
        }
        if (i % 4 == 1) {
            keepOut(sibling + "/" + (kind % 5 == 4 ? "noopen" : "out"), kind);
            ++kind;
        }
    }
    std::string chain = "chain";
    for (int depth = 0; depth < 60; ++depth) {
        tree.Directory(chain);
        tree.File(chain + "/f", 1);
        if (depth % 7 == 3) {
            keepOut(chain + "/" + (kind % 5 == 4 ? "noopen" : "beside"), kind);
            ++kind;
        }
        chain += "/c";
    }
    keepOut(chain, 0);  // the chain's end
    return unlistable;
}

// How a walk that kept going ended, as one text: its figures, its last progress line and every
// directory it left out, in its order.
std::string Outcome(const std::string& last, const SkippedDirectories& skipped) {
    const ScanStatistics& t = ScanTotals;
    std::string text =
        "items=" + std::to_string(t.ItemCount) + " files=" + std::to_string(t.FileCount) +
        " folders=" + std::to_string(t.FolderCount) + " bytes=" + std::to_string(t.FileBytes) +
        " total=" + std::to_string(t.TotalSize) + " last=" + last + "\n";
    for (const EInOutError& error : skipped) {
        text += ErrorMessageOf(error) + ": " + error.Path() + "\n";
    }
    return text;
}

TEST(ParallelKeepGoing, LeavesOutWhatOneThreadLeavesOutAndNamesItInTheSameOrder) {
    const TempTree tree;
    const std::set<ino_t> unlistable = MakeTreeWithDirectoriesKeptOut(tree);
    const std::string result = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        std::string last;
        const ProgressSink sink = [&](std::string_view line) { last = line; };
        std::string report;
        FailingDirectoriesOps ops(unlistable);
        SkippedDirectories oneThread;
        {
            const std::string startedIn = CurrentDirectory();
            LinuxDirectoryTree walked(ops);
            RunScan(tree.Root(), sink, kSeparators, walked, &oneThread);
            ChangeDirectory(startedIn);
        }
        const std::string expected = Outcome(last, oneThread);
        // Every kind of failure, in the siblings and along the chain.
        if (oneThread.size() < 20) {
            return "the one-thread walk left out only " + std::to_string(oneThread.size()) + ":\n" +
                   expected;
        }
        for (const unsigned workers : {2u, 16u}) {
            for (int round = 0; round < 5; ++round) {
                SkippedDirectories parallel;
                last.clear();
                RunParallelScan(tree.Root(), workers, sink, kSeparators, ops,
                                ParallelTreeWalker::kDefaultProgressInterval, &parallel);
                if (const std::string found = Outcome(last, parallel); found != expected) {
                    report += std::to_string(workers) + " workers:\n" + found;
                }
            }
        }
        return report.empty() ? "same" : "one thread:\n" + expected + report;
    });
    EXPECT_EQ(result, "same");
}

TEST(ParallelKeepGoing, WhatEndsTheOneThreadWalkEndsItStill) {
    const TempTree tree;
    tree.Directory("a");
    tree.File("a/f", 1);
    tree.Directory("b");
    tree.Chmod("", 0);  // the root's own failures end the scan
    const std::string result = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        SkippedDirectories skipped;
        try {
            RunParallelScan(tree.Root(), 4, nullptr, kSeparators, SystemDirectoryOps(),
                            ParallelTreeWalker::kDefaultProgressInterval, &skipped);
        } catch (const EInOutError& error) {
            return ErrorMessageOf(error) + " skipped=" + std::to_string(skipped.size());
        }
        return std::string("complete");
    });
    EXPECT_EQ(result, "File access denied skipped=0");
}

TEST(ParallelKeepGoing, ScanOnSeveralThreadsThatKeepsGoingWalksOnlyOnce) {
    const TempTree tree;
    const std::vector<std::string> locked = {"a/locked", "b", "c/d/e/locked", "f/locked"};
    for (const char* path : {"a", "c", "c/d", "c/d/e", "f"}) {
        tree.Directory(path);
        tree.File(std::string(path) + "/x", 1);
    }
    for (const std::string& path : locked) {
        tree.Directory(path);
        tree.File(path + "/inside", 1);
        tree.Chmod(path, 0);
    }
    const std::string result = RunInChild([&] {
        if (std::string failed = DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        std::string found[2];
        int lines[2] = {0, 0};
        for (const int i : {0, 1}) {
            const ProgressSink sink = [&](std::string_view) { ++lines[i]; };
            const SkippedDirectories skipped =
                RunScan(tree.Root(), sink, kSeparators,
                        ScanOptions{.jobs = i == 0 ? 1u : 16u,
                                    .progressInterval = std::chrono::hours(1),
                                    .keepGoing = true});
            found[i] = "items=" + std::to_string(ScanTotals.ItemCount);
            for (const EInOutError& error : skipped) {
                found[i] += " " + error.Path().substr(tree.Root().size() + 1);
            }
        }
        // The walk on one thread shows every entry; the one on several only its last, as no
        // interval passes before it ends: one that walked again would show every entry too.
        return found[0] + " " + std::to_string(lines[0]) + " lines\n" + found[1] + " " +
               std::to_string(lines[1]) + " lines";
    });
    const std::string oneThread = result.substr(0, result.find('\n'));
    EXPECT_EQ(oneThread.substr(0, 9), "items=15 ") << result;
    EXPECT_NE(oneThread.find(" 14 lines"), std::string::npos) << result;
    for (const std::string& path : locked) {
        EXPECT_NE(oneThread.find(" " + path + " "), std::string::npos) << path << ": " << result;
    }
    EXPECT_EQ(result.substr(result.find('\n') + 1),
              oneThread.substr(0, oneThread.find(" 14 lines")) + " 1 lines");
}

}  // namespace
}  // namespace korvala
