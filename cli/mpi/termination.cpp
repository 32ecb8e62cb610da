/*
 * Rank 0 sums a wave's reports in wave_, and once size_ - 1 have arrived its next idle call to
 * AskWhenIdle either finds the walk over or starts another wave.
 */
#include "termination.h"

namespace korvala::mpi {

Termination::Termination(int rank, int size) : rank_(rank), size_(size) {}

void Termination::ReportArrived(const Report& report) {
    ++reports_;
    wave_.count += report.count;
    wave_.black = wave_.black || report.black;
}

std::optional<Termination::Report> Termination::ReportWhenIdle() {
    if (rank_ == 0 || !asked_) {
        return std::nullopt;
    }
    asked_ = false;
    const Report report{count_, black_};
    // Only the colour starts afresh after a report; count_ runs on, since work sent in one wave
    // may be received in a later one.
    black_ = false;
    return report;
}

bool Termination::AskWhenIdle() {
    if (rank_ != 0 || over_ || (waveStarted_ && reports_ < size_ - 1)) {
        return false;
    }
    // A wave ends where it began: over only if nothing was received since, anywhere.
    if (size_ == 1 || (waveStarted_ && !wave_.black && !black_ && wave_.count + count_ == 0)) {
        over_ = true;
        return false;
    }
    waveStarted_ = true;
    reports_ = 0;
    wave_ = Report{};
    black_ = false;
    return true;
}

}  // namespace korvala::mpi
