#pragma once

#include <string>
#include <vector>

#include "core/entry_sink.h"

namespace korvala::testing {

// One call a walk made on its entry sink, with the facts kept (the name copied).
struct RecordedCall {
    enum class Call { EnterDirectory, Entry, LeaveDirectory };
    Call call = Call::Entry;
    std::string name;
    EntryFacts facts;  // facts.name is not kept: see `name`
};

// An entry sink that keeps every call, to compare or to replay into another sink.
class RecordingSink final : public EntrySink {
public:
    void EnterDirectory(const EntryFacts& directory) override {
        Keep(RecordedCall::Call::EnterDirectory, directory);
    }
    void Entry(const EntryFacts& entry) override { Keep(RecordedCall::Call::Entry, entry); }
    void LeaveDirectory() override {
        calls.push_back({RecordedCall::Call::LeaveDirectory, {}, {}});
    }

    std::vector<RecordedCall> calls;

private:
    void Keep(RecordedCall::Call call, const EntryFacts& facts) {
        calls.push_back({call, std::string(facts.name), facts});
    }
};

// Makes the calls of `calls` on `sink`, in their order.
inline void Replay(const std::vector<RecordedCall>& calls, EntrySink& sink) {
    for (const RecordedCall& recorded : calls) {
        EntryFacts facts = recorded.facts;
        facts.name = recorded.name;
        switch (recorded.call) {
            case RecordedCall::Call::EnterDirectory:
                sink.EnterDirectory(facts);
                break;
            case RecordedCall::Call::Entry:
                sink.Entry(facts);
                break;
            case RecordedCall::Call::LeaveDirectory:
                sink.LeaveDirectory();
                break;
        }
    }
}

// The facts of an entry for a recorded stream written by hand: a file of `size` bytes, its
// allocated bytes rounded up to 4096.
inline RecordedCall File(std::string name, std::int64_t size) {
    RecordedCall call{RecordedCall::Call::Entry, std::move(name), {}};
    call.facts.apparentSize = size;
    call.facts.allocatedSize = (size + 4095) / 4096 * 4096;
    return call;
}
inline RecordedCall Enter(std::string name) {
    RecordedCall call{RecordedCall::Call::EnterDirectory, std::move(name), {}};
    call.facts.kind = EntryKind::Directory;
    call.facts.apparentSize = 4096;
    call.facts.allocatedSize = 4096;
    return call;
}
inline RecordedCall Leave() {
    return {RecordedCall::Call::LeaveDirectory, {}, {}};
}

// One line a call, for a test to compare whole streams:
// "enter|entry|leave name kind mark asize dsize ino nlink fs bytesCounted".
inline std::string Describe(const RecordedCall& recorded) {
    if (recorded.call == RecordedCall::Call::LeaveDirectory) {
        return "leave";
    }
    const EntryFacts& f = recorded.facts;
    return std::string(recorded.call == RecordedCall::Call::Entry ? "entry " : "enter ") +
           recorded.name + " kind=" + std::to_string(static_cast<int>(f.kind)) +
           " mark=" + std::to_string(static_cast<int>(f.mark)) +
           " asize=" + std::to_string(f.apparentSize) +
           " dsize=" + std::to_string(f.allocatedSize) + " ino=" + std::to_string(f.inode) +
           " nlink=" + std::to_string(f.linkCount) + " fs=" + std::to_string(f.fileSystem) +
           " counted=" + std::to_string(f.bytesCounted);
}

inline std::vector<std::string> Describe(const std::vector<RecordedCall>& calls) {
    std::vector<std::string> lines;
    lines.reserve(calls.size());
    for (const RecordedCall& call : calls) {
        lines.push_back(Describe(call));
    }
    return lines;
}

}  // namespace korvala::testing
