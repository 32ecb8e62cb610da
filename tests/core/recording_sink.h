#pragma once

#include <string>
#include <vector>

#include "core/entry_sink.h"

namespace korvala::testing {

// An entry sink that writes down every call with every fact, one line each, so that two walks'
// streams compare as lists of lines.
class RecordingSink final : public EntrySink {
public:
    void EnterDirectory(const EntryFacts& directory) override {
        calls.push_back("enter " + Describe(directory));
    }
    void Entry(const EntryFacts& entry) override { calls.push_back("entry " + Describe(entry)); }
    void LeaveDirectory() override { calls.emplace_back("leave"); }

    static std::string Describe(const EntryFacts& facts) {
        return std::string(facts.name) + " kind=" + std::to_string(static_cast<int>(facts.kind)) +
               " mark=" + std::to_string(static_cast<int>(facts.mark)) +
               " asize=" + std::to_string(facts.apparentSize) +
               " dsize=" + std::to_string(facts.allocatedSize) +
               " ino=" + std::to_string(facts.inode) + " nlink=" + std::to_string(facts.linkCount) +
               " fs=" + std::to_string(facts.fileSystem) +
               (facts.bytesCounted ? " counted" : " uncounted");
    }

    std::vector<std::string> calls;
};

}  // namespace korvala::testing
