// The link rule shared by the threads of a walk: whichever threads meet a file's links, and in
// whatever order, exactly one link counts its bytes.

#include "core/shared_first_links.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace korvala {
namespace {

TEST(SharedFirstLinks, OneLinkOfEachFileCountsWhateverTheThreads) {
    constexpr std::uint64_t kFiles = 20000;
    constexpr int kThreads = 6;
    SharedFirstLinks links;
    std::atomic<std::uint64_t> counted{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread meets every file once, from a place of its own in the list, on one of
            // two file systems with the same inode numbers.
            for (std::uint64_t i = 0; i < kFiles; ++i) {
                const std::uint64_t file = (i + static_cast<std::uint64_t>(t) * 3331) % kFiles;
                if (links.Counts(file % 2, file / 2, 3)) {
                    ++counted;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counted.load(), kFiles);
    EXPECT_EQ(links.Remembered(), kFiles);
    // A file of one link is never remembered and always counts.
    EXPECT_TRUE(links.Counts(0, 1, 1));
    EXPECT_TRUE(links.Counts(0, 1, 1));
    EXPECT_EQ(links.Remembered(), kFiles);
}

}  // namespace
}  // namespace korvala
