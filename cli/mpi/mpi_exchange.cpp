#include "mpi_exchange.h"

#include <fcntl.h>
#include <mpi.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include "core/checked_math.h"
#include "core/errors.h"

namespace korvala::mpi {

namespace {

// What the messages between the processes mean, by their tags.
enum Tag : int {
    kAskForWork = 1,  // empty: the sender has nothing queued
    kWork,            // paths below the root, each ended by a NUL: the answer to kAskForWork
    kNoWork,          // empty: the answer when there is none to spare
    kReport,          // empty: from rank 0, asks for a report of the termination wave
    kReported,        // two int64: the answer, the sender's count and colour, to rank 0
    kFigures,         // two int64: the sender's entries counted so far and their size, to rank 0
    kFailed,          // empty: the sender's walk met an error, to rank 0
    kStop,            // empty: from rank 0, the walk is stopped
    kOver,            // empty: from rank 0, the walk is over
    kLast,            // empty: the sender sends nothing more here but answers
    kRecords,         // records of directories the sender listed, to rank 0's ordered stage
    kLinks,           // multiply-linked files the sender met, to the process that owns them
};

// The most bytes of records a process has on their way to rank 0 at once; past it, they wait in
// the walk (ForwardedRecords), whose workers then wait for them.
constexpr std::size_t kRecordsOnTheirWay = std::size_t{8} << 20;

// How long the calling thread waits between looks at the messages: a busy process answers a
// request within this, and an idle one spends little of its processor on looking. A process asks
// as soon as it has nothing queued, while its threads still walk, so the answer may take a while:
// a busy process looking every 50 us took more processor time from its walk than it saved others.
constexpr std::chrono::microseconds kBusyPoll{200};
constexpr std::chrono::microseconds kIdlePoll{50};
// How long the end looks at the messages without pausing (Finish).
constexpr std::chrono::milliseconds kFinishWithoutPause{2};

void Send(int to, int tag, const void* data = nullptr, int bytes = 0) {
    MPI_Send(data, bytes, MPI_BYTE, to, tag, MPI_COMM_WORLD);
}

// Grows the descriptor table to hold this many before there are threads. The kernel grows the
// table of a process with threads (MPI's own, then the walk's) only after an RCU grace period, a
// few milliseconds at each doubling past 64, and the walk's queue of some 130 open directories
// met two of them mid-walk: 8 processes walked the source tree in 0.13 s instead of 0.08 s. A
// process mpirun starts itself inherits a large table; one started through a wrapper (time, a
// shell) begins with 64.
constexpr int kDescriptorTable = 1024;

void ReserveDescriptorTable() {
    const int fd = ::open("/", O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return;  // the walk grows it as it needs
    }
    // Past the open-file limit there is nothing to reserve.
    if (const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, kDescriptorTable - 1); high >= 0) {
        ::close(high);
    }
    ::close(fd);
}

std::vector<char> Packed(const std::vector<std::string>& paths) {
    std::vector<char> packed;
    for (const std::string& path : paths) {
        packed.insert(packed.end(), path.begin(), path.end());
        packed.push_back('\0');
    }
    return packed;
}

std::vector<std::string> Unpacked(const std::vector<char>& packed) {
    std::vector<std::string> paths;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        if (packed[i] == '\0') {
            paths.emplace_back(packed.data() + begin, i - begin);
            begin = i + 1;
        }
    }
    return paths;
}

}  // namespace

Job::Job(int& argc, char**& argv) {
    ReserveDescriptorTable();
    // The walk's own threads never call MPI; the one that runs the exchange does.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    MPI_Comm_rank(MPI_COMM_WORLD, &rank_);
    MPI_Comm_size(MPI_COMM_WORLD, &size_);
    LearnThisMachine();
}

// The processes of the job on this machine: their affinities, for the share of the processors,
// and their ranks and process ids, for saying that rank 0 ended (main.cpp).
void Job::LearnThisMachine() {
    MPI_Comm machine = MPI_COMM_NULL;
    MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &machine);
    int here = 1;
    MPI_Comm_size(machine, &here);
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) {
        CPU_ZERO(&mine);
    }
    std::vector<cpu_set_t> sets(static_cast<std::size_t>(here));
    MPI_Allgather(&mine, sizeof mine, MPI_BYTE, sets.data(), sizeof mine, MPI_BYTE, machine);
    double share = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) {
            const auto sharing =
                std::count_if(sets.begin(), sets.end(),
                              [cpu](const cpu_set_t& set) { return CPU_ISSET(cpu, &set); });
            share += 1.0 / static_cast<double>(sharing);
        }
    }
    processorShare_ = std::max(1U, static_cast<unsigned>(share + 1e-9));

    const std::array<int, 2> me{rank_, static_cast<int>(getpid())};
    std::vector<std::array<int, 2>> ranks(static_cast<std::size_t>(here));
    MPI_Allgather(me.data(), 2, MPI_INT, ranks.data(), 2, MPI_INT, machine);
    void* flag = nullptr;
    MPI_Win window = MPI_WIN_NULL;
    MPI_Win_allocate_shared(sizeof(int), sizeof(int), MPI_INFO_NULL, machine, &flag, &window);
    flags_ = MPI_Win_c2f(window);
    myFlag_ = static_cast<volatile int*>(flag);
    *myFlag_ = 0;
    if (std::any_of(ranks.begin(), ranks.end(), [](const auto& rank) { return rank[0] == 0; })) {
        for (int i = 0; i < here; ++i) {
            if (ranks[static_cast<std::size_t>(i)][0] < rank_) {
                MPI_Aint bytes = 0;
                int unit = 0;
                void* theirs = nullptr;
                MPI_Win_shared_query(window, i, &bytes, &unit, &theirs);
                lowerRanksHere_.push_back(Neighbour{ranks[static_cast<std::size_t>(i)][1],
                                                    static_cast<volatile int*>(theirs)});
            }
        }
    }
    MPI_Barrier(machine);  // every flag is 0 before any is read
    MPI_Comm_free(&machine);
}

Job::~Job() {
    MPI_Win window = MPI_Win_f2c(flags_);
    MPI_Win_free(&window);
    MPI_Finalize();
}

std::optional<std::string> Job::Broadcast(const std::optional<std::string>& text) const {
    std::int64_t length = text ? static_cast<std::int64_t>(text->size()) : -1;
    MPI_Bcast(&length, 1, MPI_INT64_T, 0, MPI_COMM_WORLD);
    if (length < 0) {
        return std::nullopt;
    }
    std::string received = rank_ == 0 ? *text : std::string(static_cast<std::size_t>(length), ' ');
    MPI_Bcast(received.data(), static_cast<int>(length), MPI_CHAR, 0, MPI_COMM_WORLD);
    return received;
}

bool Job::Broadcast(bool flag) const {
    int value = flag ? 1 : 0;
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return value != 0;
}

std::vector<std::int64_t> Job::Gather(const std::vector<std::int64_t>& mine) const {
    std::vector<std::int64_t> all(rank_ == 0 ? mine.size() * static_cast<std::size_t>(size_) : 0);
    MPI_Gather(mine.data(), static_cast<int>(mine.size()), MPI_INT64_T, all.data(),
               static_cast<int>(mine.size()), MPI_INT64_T, 0, MPI_COMM_WORLD);
    return all;
}

std::optional<Job::Part> Job::Reduce(const Part& mine) const {
    constexpr int kFields = 8;
    const std::int64_t sent[kFields] = {mine.complete ? 1 : 0, mine.totals.ItemCount - 1,
                                        mine.totals.FileCount, mine.totals.FolderCount,
                                        mine.totals.TotalSize, mine.totals.FileBytes,
                                        mine.workReceived,     mine.threads};
    std::vector<std::int64_t> all(rank_ == 0 ? std::size_t{kFields} * size_ : 0);
    MPI_Gather(sent, kFields, MPI_INT64_T, all.data(), kFields, MPI_INT64_T, 0, MPI_COMM_WORLD);
    if (rank_ != 0) {
        return std::nullopt;
    }
    Part sum;
    sum.complete = true;
    std::int64_t items = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    sum.fewestEntries = INT64_MAX;
    sum.threads = INT64_MAX;
    for (int rank = 0; rank < size_; ++rank) {
        const std::int64_t* part = all.data() + std::size_t{kFields} * rank;
        sum.complete = sum.complete && part[0] == 1;
        CheckedAdd(items, part[1]);
        CheckedAdd(files, part[2]);
        CheckedAdd(folders, part[3]);
        CheckedAdd(sum.totals.TotalSize, part[4]);
        CheckedAdd(sum.totals.FileBytes, part[5]);
        sum.workReceived += part[6];
        sum.fewestEntries = std::min(sum.fewestEntries, part[1]);
        sum.mostEntries = std::max(sum.mostEntries, part[1]);
        sum.threads = std::min(sum.threads, part[7]);
        sum.mostThreads = std::max(sum.mostThreads, part[7]);
    }
    if (!sum.complete) {
        return sum;
    }
    // The same ranges as one walk's counters: ItemCount ends one past the number of entries.
    if (items >= INT32_MAX || files > INT32_MAX || folders > INT32_MAX) {
        throw EIntOverflow();
    }
    sum.totals.ItemCount = static_cast<std::int32_t>(items + 1);
    sum.totals.FileCount = static_cast<std::int32_t>(files);
    sum.totals.FolderCount = static_cast<std::int32_t>(folders);
    return sum;
}

Exchange::Exchange(const Job& job, RunningFigures progress, std::chrono::milliseconds interval)
    : job_(job),
      progress_(std::move(progress)),
      interval_(interval),
      termination_(job.Rank(), job.Size()),
      random_(static_cast<std::mt19937::result_type>(job.Rank()) * 7919U + 17U),
      figures_(static_cast<std::size_t>(job.Size()), {0, 0}) {}

void Exchange::Run(SharedWalk& walk) {
    nextProgress_ = std::chrono::steady_clock::now() + interval_;
    while (!ending_) {
        Serve(walk);
        if (ending_) {
            break;
        }
        // Records listed before the walk was found idle are sent before its report, which MPI
        // keeps behind them: the walk is over only once rank 0 has every record.
        bool idle = walk.Idle();
        idle = SendRecords(walk) && idle;
        SendLinks(walk, idle);
        const bool hungry = idle || walk.Hungry();
        const bool failed = walk.Failed();
        if (failed) {
            // A failed process gives no report, so that the walk cannot be found over before
            // rank 0 has heard of the failure.
            if (!failureTold_) {
                failureTold_ = true;
                if (job_.Rank() == 0) {
                    ending_ = stopped_ = true;
                    SendToAll(kStop);
                    break;
                }
                Send(0, kFailed);
            }
        } else if (hungry) {
            if (job_.Size() > 1 && !asking_) {
                AskForWork();
            }
        }
        if (idle && !failed) {
            if (termination_.AskWhenIdle()) {
                SendToAll(kReport);
            } else if (const auto report = termination_.ReportWhenIdle()) {
                const std::int64_t sent[2] = {report->count, report->black ? 1 : 0};
                Send(0, kReported, sent, sizeof sent);
            }
            if (termination_.Over()) {
                ending_ = true;
                SendToAll(kOver);
                break;
            }
        }
        ShowProgress(walk, false);
        if (hungry || failed) {
            std::this_thread::sleep_for(kIdlePoll);
        } else {
            walk.Wait(kBusyPoll);
        }
    }
    Finish(walk);
    if (stopped_) {
        throw WalkStopped();
    }
}

void Exchange::Serve(SharedWalk& walk) {
    for (;;) {
        int waiting = 0;
        MPI_Status status;
        MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
        if (!waiting) {
            return;
        }
        Receive(walk, status.MPI_SOURCE, status.MPI_TAG);
    }
}

void Exchange::Receive(SharedWalk& walk, int source, int tag) {
    MPI_Status status;
    MPI_Probe(source, tag, MPI_COMM_WORLD, &status);
    int bytes = 0;
    MPI_Get_count(&status, MPI_BYTE, &bytes);
    buffer_.resize(static_cast<std::size_t>(bytes));
    MPI_Recv(buffer_.data(), bytes, MPI_BYTE, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    const auto int64At = [this](std::size_t i) {
        std::int64_t value = 0;
        std::memcpy(&value, buffer_.data() + i * sizeof value, sizeof value);
        return value;
    };
    switch (tag) {
        case kAskForWork: {
            std::vector<std::string> paths;
            if (!ending_ && !walk.Failed()) {
                paths = walk.GiveAway();
            }
            if (paths.empty()) {
                Send(source, kNoWork);
                break;
            }
            const std::vector<char> packed = Packed(paths);
            termination_.WorkSent();
            Send(source, kWork, packed.data(), static_cast<int>(packed.size()));
            break;
        }
        case kWork:
            asking_ = false;
            termination_.WorkReceived();
            // Work that comes after the end is left: the walk is stopped.
            if (!ending_ && !walk.Failed()) {
                walk.Receive(Unpacked(buffer_));
                ++workReceived_;
            }
            break;
        case kNoWork:
            asking_ = false;
            break;
        case kReport:
            if (!ending_) {
                termination_.ReportAsked();
            }
            break;
        case kReported:
            if (!ending_) {
                termination_.ReportArrived({int64At(0), int64At(1) != 0});
            }
            break;
        case kFigures:
            figures_[static_cast<std::size_t>(source)] = {int64At(0), int64At(1)};
            break;
        case kFailed:
            if (!ending_) {
                ending_ = stopped_ = true;
                SendToAll(kStop);
            }
            break;
        case kStop:
            ending_ = stopped_ = true;
            break;
        case kOver:
            ending_ = true;
            break;
        case kLast:
            ++finished_;
            break;
        case kRecords:
            if (!stopped_) {
                walk.ReceiveRecords(buffer_.data(), buffer_.size());
            }
            break;
        case kLinks:
            // Counted as work, so that the walk is not over while a batch is on its way.
            termination_.WorkReceived();
            if (!stopped_) {
                walk.ReceiveLinks(buffer_.data(), buffer_.size());
            }
            break;
        default:
            break;
    }
}

void Exchange::AskForWork() {
    std::uniform_int_distribution<int> other(0, job_.Size() - 2);
    int victim = other(random_);
    if (victim >= job_.Rank()) {
        ++victim;
    }
    asking_ = true;
    Send(victim, kAskForWork);
}

void Exchange::ShowProgress(SharedWalk& walk, bool force) {
    if (!progress_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!force && now < nextProgress_) {
        return;
    }
    nextProgress_ = now + interval_;
    std::array<std::int64_t, 2> mine{walk.CountedItems(), walk.CountedSize()};
    if (job_.Rank() != 0) {
        if (mine != sentFigures_) {
            sentFigures_ = mine;
            Send(0, kFigures, mine.data(), sizeof mine);
        }
        return;
    }
    for (std::size_t rank = 1; rank < figures_.size(); ++rank) {
        mine[0] += figures_[rank][0];
        mine[1] += figures_[rank][1];
    }
    progress_(mine[0], mine[1]);
}

void Exchange::ForgetSent() {
    for (std::size_t i = 0; i < sending_.size();) {
        MPI_Request request = MPI_Request_f2c(sending_[i].request);
        int done = 0;
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) {
            if (sending_[i].records) {
                onTheirWay_ -= sending_[i].batch.size();
            }
            sending_[i] = std::move(sending_.back());
            sending_.pop_back();
        } else {
            sending_[i].request = MPI_Request_c2f(request);
            ++i;
        }
    }
}

bool Exchange::SendRecords(SharedWalk& walk) {
    ForgetSent();  // the sends that are done give their room back
    if (job_.Rank() == 0 || onTheirWay_ >= kRecordsOnTheirWay) {
        return job_.Rank() == 0;
    }
    std::vector<char> batch = walk.TakeRecords();
    if (batch.empty()) {
        return true;
    }
    MPI_Request request = MPI_REQUEST_NULL;
    MPI_Isend(batch.data(), static_cast<int>(batch.size()), MPI_BYTE, 0, kRecords, MPI_COMM_WORLD,
              &request);
    onTheirWay_ += batch.size();
    sending_.push_back(Sending{std::move(batch), MPI_Request_c2f(request), true});
    return true;
}

// A batch goes once it is full, or when this walk is idle, before its report; a walk that has
// failed or been stopped sends none, as its figures are not used.
void Exchange::SendLinks(SharedWalk& walk, bool idle) {
    if (stopped_ || walk.Failed()) {
        return;
    }
    for (LinkBatch& batch : walk.TakeLinks(idle)) {
        MPI_Request request = MPI_REQUEST_NULL;
        MPI_Isend(batch.bytes.data(), static_cast<int>(batch.bytes.size()), MPI_BYTE,
                  static_cast<int>(batch.owner), kLinks, MPI_COMM_WORLD, &request);
        termination_.WorkSent();
        sending_.push_back(Sending{std::move(batch.bytes), MPI_Request_c2f(request), false});
    }
}

void Exchange::SendToAll(int tag) {
    for (int rank = 0; rank < job_.Size(); ++rank) {
        if (rank != job_.Rank()) {
            Send(rank, tag);
        }
    }
}

// Every message sent is received before the processes go on to the reduction: each tells every
// other that it sends nothing more but answers, and waits for the same from all of them and for
// the answer to its own request. A message sent before kLast arrives before it, as MPI keeps the
// order of the messages between two processes.
void Exchange::Finish(SharedWalk& walk) {
    SendToAll(kLast);
    // The others are at the end too, their walks over or stopped: looking without a pause for a
    // moment saves the poll's delay at both steps, and one slow to come here is waited for with
    // pauses.
    const auto lookWithoutPause = std::chrono::steady_clock::now() + kFinishWithoutPause;
    while (finished_ < job_.Size() - 1 || asking_ || !sending_.empty()) {
        Serve(walk);
        if (!sending_.empty()) {
            SendRecords(walk);
        }
        if (std::chrono::steady_clock::now() < lookWithoutPause) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(kIdlePoll);
        }
    }
}

}  // namespace korvala::mpi
