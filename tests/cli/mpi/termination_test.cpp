#include "cli/mpi/termination.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace korvala::mpi {
namespace {

// Passes the token round the ring with every process idle until rank 0 decides; returns how
// many rounds rank 0 started.
int RoundsUntilOver(std::vector<Termination>& ring, int most = 10) {
    int rounds = 0;
    for (int step = 0; step < most * static_cast<int>(ring.size()) && !ring[0].Over(); ++step) {
        for (std::size_t rank = 0; rank < ring.size(); ++rank) {
            if (const std::optional<Termination::Pass> pass = ring[rank].PassWhenIdle()) {
                rounds += rank == 0 ? 1 : 0;
                ring[static_cast<std::size_t>(pass->to)].TokenArrived(pass->token);
            }
        }
    }
    return rounds;
}

std::vector<Termination> Ring(int size) {
    std::vector<Termination> ring;
    ring.reserve(static_cast<std::size_t>(size));
    for (int rank = 0; rank < size; ++rank) {
        ring.emplace_back(rank, size);
    }
    return ring;
}

TEST(Termination, OneProcessIsOverWhenIdle) {
    Termination alone(0, 1);
    EXPECT_FALSE(alone.PassWhenIdle());
    EXPECT_TRUE(alone.Over());
}

TEST(Termination, AnIdleRingIsOverAfterOneRound) {
    std::vector<Termination> ring = Ring(4);
    EXPECT_EQ(RoundsUntilOver(ring), 1);
    EXPECT_TRUE(ring[0].Over());
}

TEST(Termination, WorkOnItsWayKeepsTheWalkGoing) {
    std::vector<Termination> ring = Ring(3);
    ring[1].WorkSent();  // to rank 2, not yet arrived
    for (int i = 0; i < 5; ++i) {
        RoundsUntilOver(ring, 1);
    }
    EXPECT_FALSE(ring[0].Over());
    ring[2].WorkReceived();
    RoundsUntilOver(ring);
    EXPECT_TRUE(ring[0].Over());
}

TEST(Termination, WorkReceivedBehindTheTokenTakesAnotherRound) {
    std::vector<Termination> ring = Ring(3);
    // Rank 0 starts a round; rank 1 passes it on; then rank 2 gives rank 1 work, which rank 1
    // walks and finishes: the counts add up, but rank 1 received since, so the round is void.
    auto pass = ring[0].PassWhenIdle();
    ASSERT_TRUE(pass);
    ring[1].TokenArrived(pass->token);
    pass = ring[1].PassWhenIdle();
    ring[2].TokenArrived(pass->token);
    ring[2].WorkSent();
    ring[1].WorkReceived();
    pass = ring[2].PassWhenIdle();
    ring[0].TokenArrived(pass->token);
    EXPECT_TRUE(ring[0].PassWhenIdle());  // not over: a new round
    EXPECT_FALSE(ring[0].Over());
}

TEST(Termination, OnlyTheHolderPasses) {
    std::vector<Termination> ring = Ring(2);
    EXPECT_FALSE(ring[1].PassWhenIdle());
}

}  // namespace
}  // namespace korvala::mpi
