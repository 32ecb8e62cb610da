// The parallel walk shared between several walks through its work exchange, here in one process:
// what the walks count together is what the one-thread walk counts alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/linux/directory_tree.h"
#include "core/platform/linux/parallel_tree_walker.h"
#include "core/routed_links.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "core/stream_figures.h"
#include "core/work_exchange.h"
#include "tests/core/linux/fault_injecting_ops.h"
#include "tests/core/recorded_stream.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::Describe;
using testing::FaultInjectingOps;
using testing::RecordingSink;
using testing::TempTree;

const Separators kSeparators{".", ","};

class Stopped : public std::exception {};

// Moves directories between the walks of one process through one locked pool, as processes do
// through messages: a busy walk gives part of its queue while the pool runs low, an idle one
// takes from it; the records of a walk that orders its entries go to the first walk. The walk is
// over when every walk is idle with the pool empty, checked under the lock that every hand-over
// takes; the first failure stops them all.
class Pool {
public:
    Pool(std::size_t walks, std::function<void()> onHandOver)
        : links_(walks), idle_(walks, false), onHandOver_(std::move(onHandOver)) {}

    class Part : public WorkExchange {
    public:
        Part(Pool& pool, std::size_t index) : pool_(pool), index_(index) {}
        void Run(SharedWalk& walk) override { pool_.Run(walk, index_); }

    private:
        Pool& pool_;
        std::size_t index_;
    };

    std::int64_t HandedOver() const { return handedOver_; }

private:
    void Run(SharedWalk& walk, std::size_t index) {
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (walk.Failed()) {
                    stopped_ = true;
                }
                if (stopped_) {
                    throw Stopped();
                }
                if (over_) {
                    return;
                }
                idle_[index] = walk.Idle();
                // Records listed before the walk was found idle come before the end, as their
                // messages come before a process's report.
                if (std::vector<char> batch = walk.TakeRecords(); !batch.empty()) {
                    records_.push_back(std::move(batch));
                }
                // Links go to their owners as records go to the first walk.
                for (LinkBatch& batch : walk.TakeLinks(idle_[index])) {
                    links_[batch.owner].push_back(std::move(batch.bytes));
                }
                for (const std::vector<char>& batch : links_[index]) {
                    walk.ReceiveLinks(batch.data(), batch.size());
                }
                links_[index].clear();
                if (index == 0) {
                    for (const std::vector<char>& batch : records_) {
                        walk.ReceiveRecords(batch.data(), batch.size());
                    }
                    records_.clear();
                }
                if (idle_[index] && !paths_.empty()) {
                    std::vector<std::string> given;
                    for (std::size_t i = 0; i < (paths_.size() + 1) / 2; ++i) {
                        given.push_back(std::move(paths_.front()));
                        paths_.pop_front();
                    }
                    handedOver_ += static_cast<std::int64_t>(given.size());
                    idle_[index] = false;
                    walk.Receive(std::move(given));
                    if (onHandOver_) {
                        onHandOver_();
                    }
                } else if (!idle_[index] && paths_.size() < 4) {
                    for (std::string& path : walk.GiveAway()) {
                        paths_.push_back(std::move(path));
                    }
                } else if (paths_.empty() && records_.empty() &&
                           std::find(idle_.begin(), idle_.end(), false) == idle_.end() &&
                           std::all_of(links_.begin(), links_.end(),
                                       [](const auto& batches) { return batches.empty(); })) {
                    over_ = true;
                    return;
                }
            }
            walk.Wait(std::chrono::microseconds(100));
        }
    }

    std::mutex mutex_;
    std::deque<std::string> paths_;
    std::vector<std::vector<char>> records_;             // on their way to the first walk
    std::vector<std::vector<std::vector<char>>> links_;  // on their way to each walk
    std::vector<bool> idle_;
    bool over_ = false;
    bool stopped_ = false;
    std::int64_t handedOver_ = 0;
    std::function<void()> onHandOver_;
};

// The real calls, except that every listing below the root waits until the pool has handed a
// directory over, so that however fast the first walk is, the others have a share of its work.
// The wait is bounded: an exchange that never hands over fails the test instead of hanging it.
// Counts how often each directory is opened for listing, as a cluster client would.
class ListingsHeldUntilHandedOver final : public PosixDirectoryOps {
public:
    explicit ListingsHeldUntilHandedOver(const std::string& root) {
        struct stat status {};
        ::stat(root.c_str(), &status);
        root_ = status.st_ino;
    }

    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

    long ReadEntries(int fd, char* buffer, std::size_t size) override {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_ino != root_) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
        }
        return PosixDirectoryOps::ReadEntries(fd, buffer, size);
    }

    int OpenAt(int dirFd, const char* name, int flags) override {
        const int fd = PosixDirectoryOps::OpenAt(dirFd, name, flags);
        struct stat status {};
        if (fd >= 0 && (flags & O_PATH) == 0 && ::fstat(fd, &status) == 0 &&
            S_ISDIR(status.st_mode)) {
            const std::lock_guard lock(mutex_);
            ++opened_[status.st_ino];
        }
        return fd;
    }

    // The directories opened for listing, by inode, and how often each was.
    std::map<ino_t, int> Opened() {
        const std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    ino_t root_ = 0;
    std::map<ino_t, int> opened_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
};

struct Outcome {
    ScanStatistics totals;  // added up over the walks, ItemCount as one walk's
    std::vector<std::string> errors;
    std::int64_t handedOver = 0;
};

// `walks` walks of `workers` threads each, the first from the root, sharing through one pool;
// given `order`, the first feeds its sink every entry in order and the others send it records;
// given `routed`, each counts by that rule without an order, the links routed to their owners.
Outcome Shared(const std::string& root, std::size_t walks, unsigned workers,
               DirectoryOps& ops = SystemDirectoryOps(), std::function<void()> onHandOver = {},
               const ScanOptions* order = nullptr, const CountingRule* routed = nullptr) {
    Pool pool(walks, std::move(onHandOver));
    std::vector<ScanStatistics> totals(walks, ScanStatistics{1, 0, 0, 0, 0});
    std::vector<std::string> errors(walks);
    std::vector<std::thread> threads;
    const ProgressSink none;
    for (std::size_t i = 0; i < walks; ++i) {
        threads.emplace_back([&, i] {
            Pool::Part part(pool, i);
            try {
                ParallelTreeWalker walker(root, workers, none, kSeparators, totals[i], ops);
                if (order != nullptr) {
                    ScanOptions options = *order;
                    if (i != 0) {
                        options.entries = nullptr;
                        walker.ForwardRecords(static_cast<std::uint32_t>(i));
                    }
                    walker.Count(options);
                }
                if (routed != nullptr) {
                    walker.Count(ScanOptions{.counting = *routed});
                    walker.RouteLinks(static_cast<std::uint32_t>(i),
                                      static_cast<std::uint32_t>(walks));
                }
                walker.WalkShared(part, i == 0);
            } catch (const Stopped&) {
                errors[i] = "stopped";
            } catch (const Exception& error) {
                errors[i] = error.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Outcome outcome;
    outcome.totals.ItemCount = 1;
    for (std::size_t i = 0; i < walks; ++i) {
        outcome.totals.ItemCount += totals[i].ItemCount - 1;
        outcome.totals.FileCount += totals[i].FileCount;
        outcome.totals.FolderCount += totals[i].FolderCount;
        outcome.totals.TotalSize += totals[i].TotalSize;
        outcome.totals.FileBytes += totals[i].FileBytes;
        if (!errors[i].empty()) {
            outcome.errors.push_back(errors[i]);
        }
    }
    outcome.handedOver = pool.HandedOver();
    return outcome;
}

ScanStatistics OneThread(const std::string& root) {
    const std::string startedIn = CurrentDirectory();
    LinuxDirectoryTree tree(SystemDirectoryOps());
    RunScan(root, {}, kSeparators, tree);
    ChangeDirectory(startedIn);
    return ScanTotals;
}

// Many directories to share, names beginning with "." that are not counted, links that are not
// followed, and a chain whose path goes far past PATH_MAX, deeper than any walk hands over.
void MakeTree(const TempTree& tree) {
    for (int i = 0; i < 12; ++i) {
        tree.Directory("d" + std::to_string(i));
        for (int j = 0; j < 6; ++j) {
            const std::string directory = "d" + std::to_string(i) + "/s" + std::to_string(j);
            tree.Directory(directory);
            for (int k = 0; k < 4; ++k) {
                tree.File(directory + "/f" + std::to_string(k), i * 100 + j * 10 + k);
            }
        }
    }
    tree.Directory(".hidden");
    tree.File(".hidden/uncounted", 99);
    tree.Symlink("d1", "link-to-d1");
    tree.Directory("chain");
    tree.Chain("chain", 1100, 3, "a-long-directory-name");
}

struct Shape {
    std::size_t walks;
    unsigned workers;
};

std::string Name(const Shape& shape) {
    return std::to_string(shape.walks) + "WalksOf" + std::to_string(shape.workers) + "Threads";
}

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << Name(shape);
}

class SharedWalkTest : public ::testing::TestWithParam<Shape> {};

TEST_P(SharedWalkTest, WalksTogetherCountWhatOneThreadCounts) {
    const TempTree tree;
    MakeTree(tree);
    const ScanStatistics expected = OneThread(tree.Root());
    ListingsHeldUntilHandedOver ops(tree.Root());
    const Outcome outcome =
        Shared(tree.Root(), GetParam().walks, GetParam().workers, ops, [&ops] { ops.Release(); });
    EXPECT_TRUE(outcome.errors.empty());
    EXPECT_EQ(outcome.totals, expected);
    EXPECT_GT(outcome.handedOver, 0);
}

// Each open is a round trip to a cluster file system's metadata server: a directory handed from
// one walk to another is opened once, by the walk that lists it, and only one walk opens the root
// for listing.
TEST_P(SharedWalkTest, EachDirectoryIsOpenedOnce) {
    const TempTree tree;
    MakeTree(tree);
    const ScanStatistics expected = OneThread(tree.Root());
    ListingsHeldUntilHandedOver ops(tree.Root());
    const Outcome outcome =
        Shared(tree.Root(), GetParam().walks, GetParam().workers, ops, [&ops] { ops.Release(); });
    ASSERT_TRUE(outcome.errors.empty());
    ASSERT_GT(outcome.handedOver, 0);
    const std::map<ino_t, int> opened = ops.Opened();
    EXPECT_EQ(opened.size(), static_cast<std::size_t>(expected.FolderCount) + 1);
    for (const auto& [inode, times] : opened) {
        EXPECT_EQ(times, 1) << "directory of inode " << inode;
    }
}

// The entries of walks that share the work reach the first walk's sink in the one-thread walk's
// order, whichever walk listed them, and the stream's figures are that walk's: under the
// disk-usage rule a file linked from directories that other walks list counts its bytes once,
// at its first link in that order.
TEST_P(SharedWalkTest, TheFirstWalkEmitsEveryEntryInTheOneThreadOrder) {
    const TempTree tree;
    MakeTree(tree);
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 6; j += 2) {
            tree.HardLink("d" + std::to_string(i) + "/s" + std::to_string(j) + "/f1",
                          "d" + std::to_string((i * 5 + 3) % 12) + "/s" + std::to_string(j + 1) +
                              "/link" + std::to_string(i));
        }
    }
    for (const CountingRule rule :
         {CountingRule{}, CountingRule{.allNames = true, .diskUsage = true}}) {
        RecordingSink oneThread;
        {
            const std::string startedIn = CurrentDirectory();
            LinuxDirectoryTree walked(SystemDirectoryOps());
            RunScan(tree.Root(), nullptr, kSeparators, walked, nullptr,
                    ScanOptions{.counting = rule, .entries = &oneThread});
            ChangeDirectory(startedIn);
        }
        const ScanStatistics expected = ScanTotals;
        RecordingSink shared;
        StreamFigures figures(&shared, rule.diskUsage);
        const ScanOptions order{.counting = rule, .entries = &figures};
        ListingsHeldUntilHandedOver ops(tree.Root());
        const Outcome outcome = Shared(
            tree.Root(), GetParam().walks, GetParam().workers, ops, [&ops] { ops.Release(); },
            &order);
        EXPECT_TRUE(outcome.errors.empty());
        EXPECT_GT(outcome.handedOver, 0);
        EXPECT_EQ(Describe(shared.calls), Describe(oneThread.calls));
        EXPECT_EQ(figures.Figures(), expected);
    }
}

// Without an order, under the disk-usage rule, each file of several links is counted as a file
// where its link is met and its bytes once, by the walk that owns it: files linked inside one
// directory, from directories that other walks list, from every one of many siblings, and from
// outside the root.
TEST_P(SharedWalkTest, WalksWithoutAnOrderCountEachFileOfSeveralLinksOnce) {
    const TempTree outside;
    outside.File("outside", 5000);
    const TempTree tree;
    MakeTree(tree);
    tree.File("twice", 3000);
    tree.HardLink("twice", "twice-again");
    for (int i = 0; i < 12; ++i) {
        const std::string d = "d" + std::to_string(i);
        tree.HardLink("d0/s0/f2", d + "/s5/every");
        tree.HardLink(d + "/s0/f3", "d" + std::to_string((i * 7 + 1) % 12) + "/s2/across");
        ASSERT_EQ(::link((outside.Root() + "/outside").c_str(),
                         (tree.Root() + "/" + d + "/s3/from-outside").c_str()),
                  0);
    }
    tree.HardLink("d5/s1/f1", ".hidden/linked");
    for (const CountingRule rule :
         {CountingRule{.diskUsage = true}, CountingRule{.allNames = true, .diskUsage = true},
          CountingRule{.oneFileSystem = true, .diskUsage = true}}) {
        const std::string startedIn = CurrentDirectory();
        LinuxDirectoryTree walked(SystemDirectoryOps());
        RunScan(tree.Root(), nullptr, kSeparators, walked, nullptr, ScanOptions{.counting = rule});
        ChangeDirectory(startedIn);
        const ScanStatistics expected = ScanTotals;
        ListingsHeldUntilHandedOver ops(tree.Root());
        const Outcome outcome = Shared(
            tree.Root(), GetParam().walks, GetParam().workers, ops, [&ops] { ops.Release(); },
            nullptr, &rule);
        EXPECT_TRUE(outcome.errors.empty());
        EXPECT_GT(outcome.handedOver, 0);
        EXPECT_EQ(outcome.totals, expected) << "all names " << rule.allNames;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SharedWalkTest,
                         ::testing::Values(Shape{2, 1}, Shape{3, 2}, Shape{5, 1}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return Name(info.param);
                         });

TEST(SharedWalk, AFailureInOneWalkStopsThemAll) {
    const TempTree tree;
    MakeTree(tree);
    FaultInjectingOps ops(FaultInjectingOps::Operation::StatAt, 200, EIO);
    const Outcome outcome = Shared(tree.Root(), 3, 2, ops);
    ASSERT_FALSE(outcome.errors.empty());
    EXPECT_EQ(outcome.errors.size(), 3U);  // every walk returned, none hangs
    EXPECT_NE(std::find(outcome.errors.begin(), outcome.errors.end(), "I/O error 5"),
              outcome.errors.end());
}

}  // namespace
}  // namespace korvala
