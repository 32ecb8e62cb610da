#pragma once

#include <cstdint>
#include <optional>

namespace korvala::mpi {

// Dijkstra and Safra's rule for knowing that a distributed walk is over: every process idle and
// no work on its way between them. A token goes round the ring 0, 1, ..., size - 1, 0, passed on
// only by an idle process; each adds how many work messages it sent less how many it received,
// and blackens the token when it has received work since it last passed it. When the token comes
// back to rank 0 white, with rank 0 white and idle, and the sum is 0, the walk is over. Only the
// messages that carry work count; requests and refusals wake no one.
class Termination {
public:
    struct Token {
        std::int64_t count = 0;
        bool black = false;
    };
    struct Pass {
        int to;
        Token token;
    };

    Termination(int rank, int size);

    void WorkSent() { ++count_; }
    void WorkReceived() {
        --count_;
        black_ = true;
    }
    void TokenArrived(const Token& token);

    // Called while this process is idle: the token to pass on, if this process holds it; on rank
    // 0, the start of a new round, or nothing when the walk is found over.
    std::optional<Pass> PassWhenIdle();

    bool Over() const { return over_; }

private:
    int rank_;
    int size_;
    std::int64_t count_ = 0;
    bool black_ = false;
    bool holding_;
    bool roundStarted_ = false;
    Token token_;
    bool over_ = false;
};

}  // namespace korvala::mpi
