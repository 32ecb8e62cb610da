#pragma once

#include <cstdint>

#include "entry_sink.h"

namespace korvala {

// Passes a walk's entries on to `sink`, leaving out the first `skip` calls: for a walk of the
// same tree that goes over again what an earlier walk that failed had already passed on, so that
// the sink sees every entry once, in the one-thread walk's order. Also tells whether the sink
// itself threw, which no second walk mends, and whether it had Files calls, after which a second
// walk starts it again from the root instead (a summary stands for calls of no one place).
class ResumedEntries final : public EntrySink {
public:
    explicit ResumedEntries(EntrySink& sink, std::uint64_t skip = 0) : sink_(sink), skip_(skip) {}

    void EnterDirectory(const EntryFacts& directory) override {
        if (Passes()) {
            Guarded([&] { sink_.EnterDirectory(directory); });
        }
    }
    void Entry(const EntryFacts& entry) override {
        if (Passes()) {
            Guarded([&] { sink_.Entry(entry); });
        }
    }
    void LeaveDirectory() override {
        if (Passes()) {
            Guarded([&] { sink_.LeaveDirectory(); });
        }
    }
    std::int64_t SummarizedBelow() const override { return sink_.SummarizedBelow(); }
    void Files(const FilesSummary& files) override {
        summarized_ = true;
        Guarded([&] { sink_.Files(files); });
    }

    // The calls made so far, passed on or left out; one that threw is counted too.
    std::uint64_t Calls() const { return calls_; }
    // Whether a call of the sink threw.
    bool SinkFailed() const { return sinkFailed_; }
    // Whether the sink had Files calls.
    bool Summarized() const { return summarized_; }

private:
    bool Passes() { return ++calls_ > skip_; }
    template <typename Call>
    void Guarded(const Call& call) {
        try {
            call();
        } catch (...) {
            sinkFailed_ = true;
            throw;
        }
    }

    EntrySink& sink_;
    const std::uint64_t skip_;
    std::uint64_t calls_ = 0;
    bool sinkFailed_ = false;
    bool summarized_ = false;
};

}  // namespace korvala
