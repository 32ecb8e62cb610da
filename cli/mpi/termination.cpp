#include "termination.h"

namespace korvala::mpi {

Termination::Termination(int rank, int size) : rank_(rank), size_(size), holding_(rank == 0) {}

void Termination::TokenArrived(const Token& token) {
    holding_ = true;
    token_ = token;
}

std::optional<Termination::Pass> Termination::PassWhenIdle() {
    if (!holding_ || over_) {
        return std::nullopt;
    }
    if (rank_ != 0) {
        holding_ = false;
        Token token{token_.count + count_, token_.black || black_};
        black_ = false;
        return Pass{(rank_ + 1) % size_, token};
    }
    // A round ends where it began: over only if nothing was received since, anywhere.
    if (size_ == 1 || (roundStarted_ && !token_.black && !black_ && token_.count + count_ == 0)) {
        over_ = true;
        return std::nullopt;
    }
    roundStarted_ = true;
    holding_ = false;
    black_ = false;
    return Pass{1, Token{}};
}

}  // namespace korvala::mpi
