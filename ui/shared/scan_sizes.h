#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/directory_sizes.h"

namespace korvala {

// What a directory list's line shows of the last scan.
struct LineSize {
    enum class State : std::uint8_t {
        None,          // no scan, or a line outside its tree: nothing, as before any scan
        Sized,         // its figures
        Link,          // a link: the walk did not follow it
        NotEntered,    // counted, not entered: `mark` says why
        NotCounted,    // a name beginning with "."
        Replaced,      // another directory than the one the scan met is at its path now
        NotInScan,     // made since the scan
        BeyondBudget,  // below the levels the figures' budget kept
    };
    State state = State::None;
    EntryMark mark = EntryMark::None;
    DirectoryFigures figures;

    // A line with no figures, and why; and one with its figures.
    static LineSize Because(State state, EntryMark mark = EntryMark::None) {
        LineSize size;
        size.state = state;
        size.mark = mark;
        return size;
    }
    static LineSize Of(const DirectoryFigures& figures) {
        LineSize size;
        size.state = State::Sized;
        size.figures = figures;
        return size;
    }

    bool operator==(const LineSize&) const = default;
};

// The figures of the last scan that ended normally, as the directory list looks its lines up: by
// path, then by identity, so that a directory put in another's place since shows none.
class ScanSizes {
public:
    // `sizes` of a whole walk, which ended at `made`. Reads the system's number of each file
    // system the walk met, at the first directory it met there, now.
    ScanSizes(std::unique_ptr<DirectorySizes> sizes, std::chrono::system_clock::time_point made);

    // What the line for `path`, a full path as the list keeps it, is to show.
    LineSize Look(const std::string& path) const;
    // The bytes the scan found below `path`, by path alone, without reading what is there now;
    // -1 where it found none. For the largest of a directory's subdirectories, which the bars
    // need before any line is drawn.
    std::int64_t BytesByPath(const std::string& path) const;

    std::chrono::system_clock::time_point Made() const { return made_; }
    std::size_t Budget() const { return sizes_->Budget(); }

private:
    std::unique_ptr<DirectorySizes> sizes_;
    // By the walk's number of a file system; none where its first directory has changed since.
    std::vector<std::optional<std::uint64_t>> fileSystems_;
    std::chrono::system_clock::time_point made_;
};

}  // namespace korvala
