#include "cli/mpi/termination.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace korvala::mpi {
namespace {

std::vector<Termination> Job(int size) {
    std::vector<Termination> job;
    job.reserve(static_cast<std::size_t>(size));
    for (int rank = 0; rank < size; ++rank) {
        job.emplace_back(rank, size);
    }
    return job;
}

// Rank 0 asks every other rank for a report; false when it does not.
bool Ask(std::vector<Termination>& job) {
    if (!job[0].AskWhenIdle()) {
        return false;
    }
    for (std::size_t rank = 1; rank < job.size(); ++rank) {
        job[rank].ReportAsked();
    }
    return true;
}

// The report of `rank`, idle, handed to rank 0; false when it has none to give.
bool Report(std::vector<Termination>& job, std::size_t rank) {
    const std::optional<Termination::Report> report = job[rank].ReportWhenIdle();
    if (report) {
        job[0].ReportArrived(*report);
    }
    return report.has_value();
}

// Waves with every process idle until rank 0 finds the walk over, or `most` of them; returns
// how many it started.
int WavesUntilOver(std::vector<Termination>& job, int most = 10) {
    int waves = 0;
    while (waves < most && Ask(job)) {
        ++waves;
        for (std::size_t rank = 1; rank < job.size(); ++rank) {
            Report(job, rank);
        }
    }
    return waves;
}

TEST(Termination, OneProcessIsOverWhenIdle) {
    std::vector<Termination> alone = Job(1);
    EXPECT_FALSE(alone[0].AskWhenIdle());
    EXPECT_TRUE(alone[0].Over());
}

TEST(Termination, AnIdleJobIsOverAfterOneWave) {
    std::vector<Termination> job = Job(4);
    EXPECT_EQ(WavesUntilOver(job), 1);
    EXPECT_TRUE(job[0].Over());
}

TEST(Termination, WorkOnItsWayKeepsTheWalkGoing) {
    std::vector<Termination> job = Job(3);
    job[1].WorkSent();  // to rank 2, not yet arrived
    EXPECT_EQ(WavesUntilOver(job, 5), 5);
    EXPECT_FALSE(job[0].Over());
    job[2].WorkReceived();
    WavesUntilOver(job);
    EXPECT_TRUE(job[0].Over());
}

TEST(Termination, WorkReceivedAfterAReportVoidsTheWave) {
    std::vector<Termination> job = Job(4);
    // Rank 1 reports; then rank 3 gives it work, and rank 1 passes part of it on to rank 2, which
    // walks it and reports, and so does rank 3. The counts add up, yet rank 1 is busy: rank 2
    // received in the wave, so it is void.
    ASSERT_TRUE(Ask(job));
    ASSERT_TRUE(Report(job, 1));
    job[3].WorkSent();
    job[1].WorkReceived();
    job[1].WorkSent();
    job[2].WorkReceived();
    ASSERT_TRUE(Report(job, 2));
    ASSERT_TRUE(Report(job, 3));
    EXPECT_TRUE(Ask(job));  // not over: a new wave
    EXPECT_FALSE(job[0].Over());
    Report(job, 2);
    Report(job, 3);
    EXPECT_FALSE(Ask(job));  // rank 1, still busy, has not reported
    // Idle at last, rank 1 reports black: one more wave, and that one finds the walk over.
    ASSERT_TRUE(Report(job, 1));
    EXPECT_EQ(WavesUntilOver(job), 1);
    EXPECT_TRUE(job[0].Over());
}

TEST(Termination, RankZeroWaitsForEveryReportOfAWave) {
    std::vector<Termination> job = Job(3);
    ASSERT_TRUE(Ask(job));
    ASSERT_TRUE(Report(job, 1));
    EXPECT_FALSE(job[0].AskWhenIdle());  // rank 2, busy or failed, has not reported
    EXPECT_FALSE(job[0].Over());
}

TEST(Termination, OnlyARankAskedReports) {
    std::vector<Termination> job = Job(2);
    EXPECT_FALSE(job[1].ReportWhenIdle());
    job[1].ReportAsked();
    EXPECT_TRUE(job[1].ReportWhenIdle());
    EXPECT_FALSE(job[1].ReportWhenIdle());  // once a wave
}

}  // namespace
}  // namespace korvala::mpi
