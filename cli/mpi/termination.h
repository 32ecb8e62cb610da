#pragma once

#include <cstdint>
#include <optional>

namespace korvala::mpi {

// Knowing that a distributed walk is over: every process idle and no work on its way between
// them. Dijkstra and Safra's counting and colours, with their token's round of the ring made a
// wave instead: rank 0, idle, asks every other process at once for a report, and each gives it
// when idle. A report holds how many work messages the process sent less how many it received,
// and is black when it has received work since its last report. When every report of a wave is
// white, rank 0 is white and idle, and the counts add up to 0, the walk is over: work received in
// a wave would have been sent by a process active after its report, which only work received
// after its own report makes it, and the first of those would have been counted. Waves do not
// overlap, so the last of them takes two messages' time where a ring's round takes one a
// process. Only the messages that carry work count; requests and refusals wake no one.
class Termination {
public:
    struct Report {
        std::int64_t count = 0;
        bool black = false;
    };

    Termination(int rank, int size);

    void WorkSent() { ++count_; }
    void WorkReceived() {
        --count_;
        black_ = true;
    }
    // On the other ranks: rank 0 asks for a report.
    void ReportAsked() { asked_ = true; }
    // On rank 0: one of the reports it asked for.
    void ReportArrived(const Report& report);

    // Called while this process is idle. On the other ranks, the report asked for, if it was
    // and is not yet given; on rank 0, whether to ask every other process for a new wave of
    // them, never when the walk is found over.
    std::optional<Report> ReportWhenIdle();
    bool AskWhenIdle();

    bool Over() const { return over_; }

private:
    int rank_;
    int size_;
    std::int64_t count_ = 0;
    bool black_ = false;
    bool asked_ = false;
    bool waveStarted_ = false;
    int reports_ = 0;  // of the current wave
    Report wave_;      // their sum, black if any was
    bool over_ = false;
};

}  // namespace korvala::mpi
