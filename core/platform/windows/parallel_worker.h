#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/left_out_directories.h"
#include "core/ordered_entries.h"
#include "core/scan.h"
#include "core/walk_queue.h"
#include "core/worker_counts.h"
#include "directory_listing.h"
#include "file_calls.h"

namespace korvala {

// A job of the Windows parallel walk: a directory to enter, list and walk.
struct DirectoryJob {
    std::wstring path;     // its full path, "\\?\" form
    bool root = false;     // the walk's root, whose failures end the walk, as on one thread
    DWORD volume = 0;      // the serial of the volume of the directory it is listed in
    DWORD rootVolume = 0;  // and of the root's
    // Where its record goes, in a walk that orders its entries (DirectoryRecord), and its place
    // in the one-thread walk's order, kept only in a walk that orders its entries or keeps going.
    std::uint64_t recordParent = DirectoryRecord::kNoParent;
    std::uint32_t recordPosition = 0;
    ListingPositions positions;
};

// What every worker of one walk is asked to do beyond counting by the default rule.
struct WalkSettings {
    CountingRule rule{};
    // The stage the record of every directory goes to, in a walk that reports its entries.
    OrderedEntries* ordered = nullptr;
    std::vector<LeftOutFile> leftOut;
    bool keepGoing = false;
};

// One thread of the Windows parallel walk: takes a directory from the queue and walks everything
// below it depth first, by full paths ("\\?\" form) only, never through the current directory.
// Each directory is checked as the one-thread walk enters it (OpenToEnter), listed whole through a
// listing handle of its own as that walk lists it (DirectoryListing) and counted by listing.h's
// rules, and only then are its subdirectories entered, in listing order. While the queue runs
// low, the shallowest subdirectories still to be entered are handed over to it: the largest
// pieces of work this worker has.
//
// It counts as the settings' rule says (a directory on another volume than the root's is listed
// only to read its volume, as the one-thread walk does), passes over the files left out, and in a
// walk that orders its entries submits each directory's record (its entries in listing order, or
// why it was not entered) to the ordered stage. Keeping going, a directory that cannot be entered
// or opened for listing is counted, left out with its place in the one-thread walk's order, and
// named as that walk names it.
class ParallelWorker {
public:
    ParallelWorker(WalkQueue<DirectoryJob>& queue, FileCalls& calls, const WalkSettings& settings,
                   bool reportProgress)
        : queue_(queue), calls_(calls), settings_(settings), reportProgress_(reportProgress) {}
    ParallelWorker(const ParallelWorker&) = delete;
    ParallelWorker& operator=(const ParallelWorker&) = delete;

    // Walks jobs until the walk is over; an error goes to the queue and stops the others.
    void Run();

    const WorkerCounts& Counted() const { return counts_; }
    // What a walk that keeps going left out here, in no order.
    std::vector<LeftOutDirectory>& LeftOut() { return leftOut_; }

private:
    struct Subdirectory {
        std::size_t name;        // offset in names_
        std::uint32_t position;  // in its directory's listing
    };
    struct Level {
        std::size_t pathLength;        // path_ while this level is the innermost
        std::size_t parentPathLength;  // and of the level above
        std::size_t begin;       // index in subdirectories_ of this level's first subdirectory
        std::size_t next;        // and of the next one to enter or hand over
        std::size_t end;         // and just past its last
        std::size_t namesBegin;  // size of names_ before this level's names
        DWORD volume;            // the serial of its volume
        std::uint64_t recordId;  // of its record, in a walk that orders its entries
        std::uint32_t position;  // in its parent's listing, but for a job's first level
    };
    // The parent of a job's own directory.
    static constexpr std::size_t kJobLevel = static_cast<std::size_t>(-1);

    void Walk(DirectoryJob job);
    // Enters and lists the directory path_ names, a subdirectory of levels_[parent] at `position`
    // in its listing or the job's own (kJobLevel), and counts its entries: a new innermost level.
    // Without the level when it is not entered, or when the walk has been stopped meanwhile.
    void List(std::size_t parentPathLength, std::size_t parent, std::uint32_t position);
    // Counts and records one entry of the directory being listed, at `position` in its listing.
    void CountListed(const ListedRecord& record, std::uint32_t position, DWORD volume,
                     std::uint64_t recordId);
    bool IsLeftOut(DWORD volume, std::uint64_t fileId) const;
    // The directory path_ names cannot be entered or listed: left out when keeping going (but
    // the root), else the scan's error. Leaves path_ as it was before it was named.
    void LeaveOut(DWORD error, std::size_t parent, std::uint32_t position,
                  std::size_t parentPathLength);
    // Submits the record of a directory not entered for `mark`, in a walk that orders.
    void Refuse(std::uint64_t recordParent, std::uint32_t position, EntryMark mark);
    // The positions of a subdirectory of levels_[k] at `position` in its listing.
    ListingPositions PositionsBelow(std::size_t k, std::uint32_t position) const;
    void Leave();
    void HandOver();
    void ReportProgress();
    // Every failure of the walk's calls ends here, with path_ naming the directory it struck.
    [[noreturn]] void Failed(DWORD error) const;

    WalkQueue<DirectoryJob>& queue_;
    FileCalls& calls_;
    const WalkSettings& settings_;
    const bool reportProgress_;
    WorkerCounts counts_;
    WorkerCounts reported_;  // what ReportProgress has handed on of counts_

    std::wstring path_;  // the innermost level's directory, "\\?\" form
    std::vector<Level> levels_;
    std::size_t handOverFrom_ = 0;  // levels above this one have nothing left to hand over
    std::vector<Subdirectory> subdirectories_;  // the names to enter
    std::vector<wchar_t> names_;                // NUL-terminated, level after level
    DirectoryJob job_;                          // the job being walked, but its path
    DirectoryRecord record_;
    std::int64_t summarizedBelow_ = EntrySink::kEveryEntry;
    std::string name_;  // the UTF-8 name of the entry being recorded
    std::vector<LeftOutDirectory> leftOut_;
};

// Hands `job` to the queue: in a walk that orders its entries, before the jobs that come after
// it in the one-thread walk's order, which the ordered stage waits for later.
void Queue(WalkQueue<DirectoryJob>& queue, const WalkSettings& settings, DirectoryJob job);

}  // namespace korvala
