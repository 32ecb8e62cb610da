#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/mpi/termination.h"
#include "core/scan_totals.h"
#include "core/work_exchange.h"

namespace korvala::mpi {

// The job of processes that mpirun (or srun) started: MPI from initialisation to finalisation.
// Every MPI call of the program is made in mpi_exchange.cpp; the rest sees only this and the
// exchange below. Only the calling thread talks to MPI.
class Job {
public:
    Job(int& argc, char**& argv);
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();

    int Rank() const { return rank_; }
    int Size() const { return size_; }

    // Rank 0's text, on every rank; nullopt when rank 0 gives none.
    std::optional<std::string> Broadcast(const std::optional<std::string>& text) const;
    // Rank 0's flag, on every rank.
    bool Broadcast(bool flag) const;
    // Every rank's `mine` (the same size on every rank), one after another in rank order, on
    // rank 0; empty on the others.
    std::vector<std::int64_t> Gather(const std::vector<std::int64_t>& mine) const;

    // The threads that this process's share of its machine gives: the processors it may run on
    // (its affinity), each shared evenly among the job's processes on this machine that may run
    // on it, added up and rounded down; at least 1.
    unsigned ProcessorShare() const { return processorShare_; }
    // A flag of each process of the job on this machine, in memory they share, that a signal
    // handler may read and set; for saying that rank 0 ended (main.cpp).
    struct Neighbour {
        int pid;
        volatile int* flag;
    };
    volatile int* MyFlag() const { return myFlag_; }
    // When rank 0 runs on this machine, the ranks below this one here, rank 0 among them; empty
    // otherwise.
    const std::vector<Neighbour>& LowerRanksHere() const { return lowerRanksHere_; }
    // One process's outcome of the walk.
    struct Part {
        bool complete = false;  // walked to the end, without an error anywhere
        ScanStatistics totals;
        std::int64_t workReceived = 0;
        // In the sum: the fewest and the most entries one process counted.
        std::int64_t fewestEntries = 0;
        std::int64_t mostEntries = 0;
        // Its threads; in the sum, the fewest and the most of a process.
        std::int64_t threads = 0;
        std::int64_t mostThreads = 0;
    };
    // Every rank's part, added up on rank 0 with the same range checks as one walk's figures
    // (EIntOverflow when they do not fit): complete only if every part is. The other ranks get
    // nullopt.
    std::optional<Part> Reduce(const Part& mine) const;

private:
    void LearnThisMachine();

    int rank_ = 0;
    int size_ = 1;
    unsigned processorShare_ = 1;
    int flags_ = 0;  // MPI_Win
    volatile int* myFlag_ = nullptr;
    std::vector<Neighbour> lowerRanksHere_;
};

// The job's walk stopped because a process met an error: rank 0 names it by walking alone.
class WalkStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the walk was stopped"; }
};

// Shares the work of the job's walks: a process with nothing queued asks a random other for work,
// and one with directories queued gives it part of them by path. Termination is Dijkstra and
// Safra's counting in waves from rank 0 (termination.h). The first process to fail tells rank 0,
// which stops them all. With a progress sink, rank 0 gives the running figures of the whole job at
// most every interval. In a walk whose entries rank 0 emits in order, the others send it the
// records of what they list as they come, ahead of their reports, within kRecordsOnTheirWay. In
// one whose multiply-linked files are counted by their owners, each sends the batches of links
// it met to their owners, counted in the termination's waves as work is.
class Exchange : public WorkExchange {
public:
    using RunningFigures = std::function<void(std::int64_t items, std::int64_t size)>;

    // `progress` is called on rank 0 only; given on the other ranks, it has them send their
    // figures to rank 0.
    Exchange(const Job& job, RunningFigures progress, std::chrono::milliseconds interval);

    void Run(SharedWalk& walk) override;

    // How many times this process was given work by another, for --verbose.
    std::int64_t WorkReceived() const { return workReceived_; }

private:
    void Serve(SharedWalk& walk);
    void Receive(SharedWalk& walk, int source, int tag);
    void AskForWork();
    void ShowProgress(SharedWalk& walk, bool force);
    void Finish(SharedWalk& walk);
    void SendToAll(int tag);
    // On the other ranks: sends the walk's records taken since the last call to rank 0; true
    // when none are left behind in the walk (always on rank 0).
    bool SendRecords(SharedWalk& walk);
    // Sends the walk's batches of links to the processes that own them.
    void SendLinks(SharedWalk& walk, bool idle);
    // Drops the sends that are done.
    void ForgetSent();

    const Job& job_;
    RunningFigures progress_;
    std::chrono::milliseconds interval_;
    Termination termination_;
    std::mt19937 random_;
    bool asking_ = false;       // a request for work is on its way, unanswered
    bool failureTold_ = false;  // this process's failure was told to rank 0
    bool ending_ = false;       // rank 0 said the walk is over, or stopped it
    bool stopped_ = false;      // and it was stopped
    int finished_ = 0;          // processes that have sent their last message here
    std::int64_t workReceived_ = 0;
    std::vector<char> buffer_;
    std::vector<std::array<std::int64_t, 2>> figures_;  // rank 0: the others' latest figures
    std::chrono::steady_clock::time_point nextProgress_;
    std::array<std::int64_t, 2> sentFigures_{-1, -1};
    struct Sending {
        std::vector<char> batch;
        int request;   // MPI_Request, as MPI_Request_c2f gives it
        bool records;  // records, counted in onTheirWay_; or links
    };
    std::vector<Sending> sending_;  // records on their way to rank 0, links to their owners
    std::size_t onTheirWay_ = 0;    // their bytes
};

}  // namespace korvala::mpi
