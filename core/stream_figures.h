#pragma once

#include "entry_sink.h"
#include "scan_totals.h"

namespace korvala {

// Counts the figures of a walk from its entry stream, as the one-thread walk counts them, and
// passes every call on to `next`: for a walk whose parts count in several processes, where only
// the stream's one order tells which link of a file is its first. `next` may be null. The root is
// not counted, an entry left out by the counting rule neither, and an entry whose bytes are not
// counted (a later link) counts as an entry without its bytes. Throws EIntOverflow as that walk
// does.
class StreamFigures : public EntrySink {
public:
    StreamFigures(EntrySink* next, bool diskUsage) : next_(next), diskUsage_(diskUsage) {
        figures_.ItemCount = 1;
    }

    void EnterDirectory(const EntryFacts& directory) override;
    void Entry(const EntryFacts& entry) override;
    void LeaveDirectory() override {
        if (next_ != nullptr) {
            next_->LeaveDirectory();
        }
    }

    // What was counted so far; ItemCount is one past the number of entries.
    const ScanStatistics& Figures() const { return figures_; }

private:
    void Count(const EntryFacts& entry);

    EntrySink* const next_;
    const bool diskUsage_;
    bool rootMet_ = false;
    ScanStatistics figures_;
};

}  // namespace korvala
