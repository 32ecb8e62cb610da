#pragma once

#include "cli/mpi/mpi_exchange.h"

namespace korvala::mpi {

// Handles the signals with which mpirun ends a job (SIGTERM, SIGINT, SIGHUP) while this process
// takes part in it, and no longer once it is done with MPI: a job that ends without results says
// so in one line. Rank 0 says it was stopped; when rank 0 is the process that ended (killed
// outright), the lowest rank left on its machine says that process 0 ended, which it tells from
// the others' process ids and the flag each sets in memory they share as its handler runs
// (Job::LowerRanksHere). A process on another machine than rank 0's cannot tell, and says
// nothing. Then the signal ends the process as it would have.
class EndSignals {
public:
    explicit EndSignals(const Job& job);
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;
    ~EndSignals();
};

}  // namespace korvala::mpi
