#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/entry_sink.h"
#include "subtree_totals.h"

namespace korvala {

// A directory down to the depth asked for, with what lies below it.
struct DepthLine {
    SubtreeFigures below;
    std::string path;
    bool operator==(const DepthLine&) const = default;
};

// Every directory of the walk it is fed down to depth `maximum` (the root is depth 0), parent
// before its children, in the walk's order, each with its subtree's file bytes, files and
// folders. Keeps one line for each directory down to that depth, and the current path.
class DepthLines final : public EntrySink {
public:
    DepthLines(std::size_t maximum, bool diskUsage) : maximum_(maximum), totals_(diskUsage) {}

    void EnterDirectory(const EntryFacts& directory) override;
    void Entry(const EntryFacts& entry) override;
    void LeaveDirectory() override;
    // Only the files' figures count here.
    std::int64_t SummarizedBelow() const override { return kNoEntry; }
    void Files(const FilesSummary& files) override { totals_.Add(files); }
    void Restart() override { *this = DepthLines(maximum_, totals_.DiskUsage()); }

    // In the walk's order; complete once the walk is whole.
    const std::vector<DepthLine>& Lines() const { return lines_; }

private:
    std::size_t maximum_;
    SubtreeTotals totals_;
    std::vector<DepthLine> lines_;
    // Where the line of every directory open down to the depth stands in lines_.
    std::vector<std::size_t> openLines_;
};

}  // namespace korvala
