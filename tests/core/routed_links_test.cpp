// The link rule of a disk-usage count shared by several processes, here several RoutedLinks in
// one: whichever process meets a file's links, and however often, its bytes are counted once, by
// its owner.

#include "core/routed_links.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace korvala {
namespace {

struct Link {
    std::uint64_t fileSystem;
    std::uint64_t inode;
    std::int64_t bytes;
};

std::vector<char> Batch(const std::vector<Link>& links) {
    std::vector<char> bytes;
    for (const Link& link : links) {
        const std::size_t at = bytes.size();
        bytes.resize(at + RoutedLinks::kLinkBytes);
        std::memcpy(bytes.data() + at, &link.fileSystem, 8);
        std::memcpy(bytes.data() + at + 8, &link.inode, 8);
        std::memcpy(bytes.data() + at + 16, &link.bytes, 8);
    }
    return bytes;
}

// The processes of a job: each meets the links given to it, its batches delivered to their
// owners; what each counted, where met and as owner.
struct Job {
    explicit Job(std::uint32_t size) {
        for (std::uint32_t i = 0; i < size; ++i) {
            processes.emplace_back(i, size);
        }
        counted.assign(size, 0);
    }
    void Meet(std::uint32_t process, const Link& link) {
        if (processes[process].CountsHere(link.fileSystem, link.inode, link.bytes)) {
            counted[process] += link.bytes;
        }
    }
    void Deliver(std::uint32_t from, bool all) {
        for (const LinkBatch& batch : processes[from].Take(all)) {
            EXPECT_NE(batch.owner, from);
            processes[batch.owner].Receive(batch.bytes.data(), batch.bytes.size());
        }
    }
    std::int64_t Total() const {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < processes.size(); ++i) {
            total += counted[i] + processes[i].ReceivedBytes();
        }
        return total;
    }

    std::deque<RoutedLinks> processes;  // not movable
    std::vector<std::int64_t> counted;
};

TEST(RoutedLinks, EveryFileIsCountedOnceByItsOwnerWhereverItsLinksAreMet) {
    // 300 files of two file systems, each met 1 to 4 times, by processes chosen in turn; the
    // same inode on both file systems is two files.
    for (const std::uint32_t size : {1U, 2U, 5U}) {
        Job job(size);
        std::int64_t expected = 0;
        std::uint32_t next = 0;
        std::map<std::uint32_t, std::size_t> owned;
        for (std::uint64_t inode = 1; inode <= 150; ++inode) {
            for (const std::uint64_t fileSystem : {7ULL, 0xffffffff00000001ULL}) {
                const Link link{fileSystem, inode, static_cast<std::int64_t>(inode * 4096)};
                expected += link.bytes;
                ++owned[RoutedLinks::Owner(fileSystem, inode, size)];
                for (std::uint64_t met = 0; met <= inode % 4; ++met) {
                    job.Meet(next++ % size, link);
                }
            }
        }
        for (std::uint32_t i = 0; i < size; ++i) {
            job.Deliver(i, true);
        }
        EXPECT_EQ(job.Total(), expected) << size << " processes";
        for (std::uint32_t i = 0; i < size; ++i) {
            EXPECT_EQ(job.processes[i].Remembered(), owned[i]) << "process " << i;
            // Spread over the processes: none owns far more than its share.
            EXPECT_LT(owned[i], 2 * 300 / size) << "process " << i;
            EXPECT_TRUE(job.processes[i].Take(true).empty());
        }
    }
}

// A busy process sends only full batches, so that messages stay few; an idle one sends every
// batch, so that none is left behind at the end.
TEST(RoutedLinks, SendsFullBatchesWhileBusyAndEveryBatchWhenIdle) {
    RoutedLinks links(0, 2);
    std::vector<std::uint64_t> elsewhere;
    for (std::uint64_t inode = 1; elsewhere.size() < RoutedLinks::kBatchLinks + 3; ++inode) {
        if (RoutedLinks::Owner(1, inode, 2) == 1) {
            elsewhere.push_back(inode);
        }
    }
    for (std::size_t i = 0; i + 1 < RoutedLinks::kBatchLinks; ++i) {
        EXPECT_FALSE(links.CountsHere(1, elsewhere[i], 10));
    }
    EXPECT_TRUE(links.Take(false).empty());
    EXPECT_FALSE(links.CountsHere(1, elsewhere[RoutedLinks::kBatchLinks - 1], 10));
    std::vector<LinkBatch> full = links.Take(false);
    ASSERT_EQ(full.size(), 1U);
    EXPECT_EQ(full[0].owner, 1U);
    EXPECT_EQ(full[0].bytes.size(), RoutedLinks::kBatchLinks * RoutedLinks::kLinkBytes);
    EXPECT_FALSE(links.CountsHere(1, elsewhere[RoutedLinks::kBatchLinks], 10));
    EXPECT_TRUE(links.Take(false).empty());
    std::vector<LinkBatch> rest = links.Take(true);
    ASSERT_EQ(rest.size(), 1U);
    EXPECT_EQ(rest[0].bytes.size(), RoutedLinks::kLinkBytes);
    EXPECT_TRUE(links.Take(true).empty());
    EXPECT_EQ(links.Remembered(), 0U);  // a link owned elsewhere is not remembered here
}

TEST(RoutedLinks, ABatchThatIsNotOneOrGoesOutOfRangeIsAnError) {
    std::uint64_t mine = 1;
    std::uint64_t notMine = 1;
    while (RoutedLinks::Owner(3, mine, 2) != 0) {
        ++mine;
    }
    while (RoutedLinks::Owner(3, notMine, 2) != 1) {
        ++notMine;
    }
    const auto errorOf = [](const std::vector<char>& batch, std::size_t bytes) {
        RoutedLinks links(0, 2);
        try {
            links.Receive(batch.data(), bytes);
        } catch (const EInOutError& error) {
            return error.ErrorCode();
        }
        return 0;
    };
    const std::vector<char> good = Batch({{3, mine, 512}});
    EXPECT_EQ(errorOf(good, good.size()), 0);
    EXPECT_EQ(errorOf(good, good.size() - 1), EPROTO);
    EXPECT_EQ(errorOf(Batch({{3, notMine, 512}}), RoutedLinks::kLinkBytes), EPROTO);
    EXPECT_EQ(errorOf(Batch({{3, mine, -1}}), RoutedLinks::kLinkBytes), EPROTO);

    // Two files of 2^62 bytes fit no sum; one of them met twice counts once.
    std::uint64_t other = mine + 1;
    while (RoutedLinks::Owner(3, other, 2) != 0) {
        ++other;
    }
    constexpr std::int64_t kHuge = std::int64_t{1} << 62;
    RoutedLinks links(0, 2);
    const std::vector<char> twice = Batch({{3, mine, kHuge}, {3, mine, kHuge}});
    links.Receive(twice.data(), twice.size());
    EXPECT_EQ(links.ReceivedBytes(), kHuge);
    const std::vector<char> more = Batch({{3, other, kHuge}});
    EXPECT_THROW(links.Receive(more.data(), more.size()), EIntOverflow);
}

}  // namespace
}  // namespace korvala
