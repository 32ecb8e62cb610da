#include "end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

namespace korvala::mpi {

namespace {

// For the handler of the signals with which mpirun ends a job, set before it is: whether this
// is rank 0, this process's flag and the ranks below it on this machine (Job::LowerRanksHere).
bool gRankZero = false;
volatile int* gMyFlag = nullptr;
const Job::Neighbour* gLowerRanks = nullptr;
std::size_t gLowerRankCount = 0;

// Whether a process of the job on this machine below this one may still speak: it runs, or it
// was ended by a signal it handled. Only one that was killed outright (SIGKILL) may not.
bool LowerRankLeft() {
    for (std::size_t i = 0; i < gLowerRankCount; ++i) {
        if (*gLowerRanks[i].flag != 0 || ::kill(gLowerRanks[i].pid, 0) == 0 || errno != ESRCH) {
            return true;
        }
    }
    return false;
}

// A process of the job that ends (killed, out of memory) has mpirun end the others; one line says
// that no result is coming rather than the job vanish without a word: rank 0's, or, when rank 0
// is the one that ended, that of the lowest rank left on its machine.
extern "C" void StoppedBySignal(int signal) {
    static const char kStopped[] =
        "korvala-scan-mpi: Stopped before the walk was complete; no results.\n";
    static const char kRankZeroEnded[] = "korvala-scan-mpi: process 0 ended; no results.\n";
    const int savedErrno = errno;
    if (gMyFlag != nullptr) {
        *gMyFlag = 1;
    }
    if (gRankZero) {
        [[maybe_unused]] const auto written = write(STDERR_FILENO, kStopped, sizeof kStopped - 1);
    } else if (gLowerRankCount > 0 && !LowerRankLeft()) {
        [[maybe_unused]] const auto written =
            write(STDERR_FILENO, kRankZeroEnded, sizeof kRankZeroEnded - 1);
    }
    errno = savedErrno;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

EndSignals::EndSignals(const Job& job) {
    gRankZero = job.Rank() == 0;
    gMyFlag = job.MyFlag();
    gLowerRanks = job.LowerRanksHere().data();
    gLowerRankCount = job.LowerRanksHere().size();
    for (const int signal : kSignals) {
        std::signal(signal, StoppedBySignal);
    }
}

EndSignals::~EndSignals() {
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
}

}  // namespace korvala::mpi
