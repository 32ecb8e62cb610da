#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/walk_queue.h"
#include "core/worker_counts.h"
#include "file_calls.h"

namespace korvala {

// A job of the Windows parallel walk: the full path, in its "\\?\" form, of a directory to enter,
// list and walk.
using DirectoryJob = std::wstring;

// One thread of the Windows parallel walk: takes a directory from the queue and walks everything
// below it depth first, by full paths ("\\?\" form) only, never through the current directory.
// Each directory is checked as the one-thread walk enters it (OpenToEnter), listed whole and
// counted by listing.h's rules, and only then are its subdirectories entered. While the queue
// runs low, the shallowest subdirectories still to be entered are handed over to it: the largest
// pieces of work this worker has.
class ParallelWorker {
public:
    ParallelWorker(WalkQueue<DirectoryJob>& queue, FileCalls& calls, bool reportProgress)
        : queue_(queue), calls_(calls), reportProgress_(reportProgress) {}
    ParallelWorker(const ParallelWorker&) = delete;
    ParallelWorker& operator=(const ParallelWorker&) = delete;

    // Walks jobs until the walk is over; an error goes to the queue and stops the others.
    void Run();

    const WorkerCounts& Counted() const { return counts_; }

private:
    struct Level {
        std::size_t pathLength;        // path_ while this level is the innermost
        std::size_t parentPathLength;  // and of the level above
        std::size_t begin;       // index in subdirectories_ of this level's first subdirectory
        std::size_t next;        // and of the next one to enter or hand over
        std::size_t end;         // and just past its last
        std::size_t namesBegin;  // size of names_ before this level's names
    };

    void Walk(DirectoryJob job);
    // Enters and lists the directory path_ names, and counts its entries: a new innermost level.
    // Returns early, without the level, when the walk has been stopped meanwhile.
    void List(std::size_t parentPathLength);
    void Count(const WIN32_FIND_DATAW& data);
    void Leave();
    void HandOver();
    void ReportProgress();
    // Every failure of the walk's calls ends here, with path_ naming the directory it struck.
    [[noreturn]] void Failed(DWORD error) const;

    WalkQueue<DirectoryJob>& queue_;
    FileCalls& calls_;
    const bool reportProgress_;
    WorkerCounts counts_;
    WorkerCounts reported_;  // what ReportProgress has handed on of counts_

    std::wstring path_;  // the innermost level's directory, "\\?\" form
    std::wstring pattern_;
    std::vector<Level> levels_;
    std::size_t handOverFrom_ = 0;  // levels above this one have nothing left to hand over
    std::vector<std::size_t> subdirectories_;  // offsets in names_ of the names to enter
    std::vector<wchar_t> names_;               // NUL-terminated, level after level
    WIN32_FIND_DATAW data_;
};

}  // namespace korvala
