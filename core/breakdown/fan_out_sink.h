#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/entry_sink.h"

namespace korvala {

// Passes every call on to each of several sinks, in the order given: one walk feeding the export,
// the largest entries and the depth lines at once.
class FanOutSink final : public EntrySink {
public:
    explicit FanOutSink(std::vector<EntrySink*> sinks) : sinks_(std::move(sinks)) {}

    void EnterDirectory(const EntryFacts& directory) override {
        for (EntrySink* sink : sinks_) {
            sink->EnterDirectory(directory);
        }
    }
    void Entry(const EntryFacts& entry) override {
        for (EntrySink* sink : sinks_) {
            sink->Entry(entry);
        }
    }
    void LeaveDirectory() override {
        for (EntrySink* sink : sinks_) {
            sink->LeaveDirectory();
        }
    }
    // What every one of them may have summarized.
    std::int64_t SummarizedBelow() const override {
        std::int64_t below = kNoEntry;
        for (const EntrySink* sink : sinks_) {
            below = std::min(below, sink->SummarizedBelow());
        }
        return below;
    }
    void Files(const FilesSummary& files) override {
        for (EntrySink* sink : sinks_) {
            sink->Files(files);
        }
    }
    void Restart() override {
        for (EntrySink* sink : sinks_) {
            sink->Restart();
        }
    }

private:
    std::vector<EntrySink*> sinks_;
};

}  // namespace korvala
