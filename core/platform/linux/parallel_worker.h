#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/entry_sink.h"
#include "core/errors.h"
#include "core/left_out_directories.h"
#include "core/ordered_entries.h"
#include "core/platform/linux/directory_identity.h"
#include "core/platform/linux/directory_ops.h"
#include "core/platform/linux/dirent_listing.h"
#include "core/platform/linux/unique_fd.h"
#include "core/platform/linux/walk_state.h"
#include "core/scan.h"
#include "core/worker_counts.h"

namespace korvala {

// One thread of the parallel walk: takes a directory from the queue and walks everything below it
// depth first, as TreeWalker does, but relative to descriptors instead of the current directory,
// and listing and status-calling a directory whole before it enters any of its subdirectories.
// While the queue runs low it hands the shallowest directories it has yet to enter over to it.
class ParallelWorker {
public:
    ParallelWorker(WalkState& state, DirectoryOps& ops, bool reportProgress);
    ParallelWorker(const ParallelWorker&) = delete;
    ParallelWorker& operator=(const ParallelWorker&) = delete;
    ~ParallelWorker();

    // Takes what the walk needs from the heap before the first job: false when there is not
    // that much memory, and the worker is not to start.
    bool Prepare();
    // Walks jobs until the walk is over; an error goes to the shared state and stops the others.
    void Run();

    const WorkerCounts& Counted() const { return counts_; }
    // What a walk that keeps going left out here, in no order.
    std::vector<LeftOutDirectory>& LeftOut() { return leftOut_; }

private:
    struct Subdirectory {
        std::size_t name;  // offset in names_
        DirectoryIdentity identity;
        std::uint32_t position;  // in its parent's listing
    };
    struct Level {
        UniqueFd fd;  // invalid once given up to stay inside the descriptor budget
        DirectoryIdentity identity;
        std::size_t begin;  // index in subdirectories_ of this level's first subdirectory
        std::size_t next;   // and of the next one to enter or hand over
        std::size_t end;    // and just past its last
        std::size_t namesBegin;
        std::shared_ptr<const DirectoryPath> pathForJobs;  // made on the first hand-over from here
        std::size_t name;        // offset in names_ of its name; kNoName for a job's first level
        std::uint32_t position;  // in its parent's listing, but for a job's first level
        std::uint64_t recordId;  // of its record, in a walk that orders its entries
        std::shared_ptr<const UniqueFd> fdForJobs = nullptr;  // as pathForJobs, in a shared walk
    };
    static constexpr std::size_t kNoName = static_cast<std::size_t>(-1);

    void Walk(WalkJob job);
    void Open(WalkJob& job, const SharedRoot& root);
    void OpenLast(WalkJob& job, int at, const char* name);
    std::string PathBelowRoot(std::size_t k, const Subdirectory& subdirectory) const;
    ListingPositions PositionsBelow(std::size_t k, const Subdirectory& subdirectory) const;
    void LeaveOut(long negativeErrno, std::size_t k, const Subdirectory& subdirectory);
    void LeaveOutJob(long negativeErrno);
    void Enter(Subdirectory subdirectory);
    int OpenBelow(std::size_t parent, const char* name, bool& readable);
    int StaysOutside(int fd, const DirectoryIdentity& directory, const DirectoryIdentity& parent);
    int PushLevel(UniqueFd fd, DirectoryIdentity identity, bool readable, std::size_t name,
                  std::uint32_t position, std::uint64_t recordParent, std::uint32_t recordPosition);
    long List(int fd, bool& searched);
    int Count(int fd, const ListedEntry& entry, RecordedEntry* recorded);
    void Record(std::size_t firstSlot);
    void Refuse(std::uint64_t recordParent, std::uint32_t position, EntryMark mark);
    bool OnOtherFileSystem(const DirectoryIdentity& identity) const;
    void Leave();
    void Reopen(Level& level);
    void DropCarried();
    void ReleaseDescriptor(Level& level);
    bool GiveUpOldestDescriptor(std::size_t keep);
    void HandOver();
    bool HandOverOne(std::size_t k);
    bool HandOverUnopened(std::size_t k);
    const std::shared_ptr<const DirectoryPath>& PathForJobs(std::size_t k);
    bool IsOnPathTo(std::size_t k, const DirectoryIdentity& identity) const;
    void Unwind();

    WalkState& state_;
    DirectoryOps& ops_;
    const bool reportProgress_;
    const CountingRule rule_;
    RecordStage* const ordered_;
    // Whether the listing is read as the default counting rule reads it, with nothing to record.
    const bool plainListing_;
    WorkerCounts counts_;

    std::shared_ptr<const DirectoryPath> above_;
    std::string jobPath_;  // of the job being walked, in a shared walk or one that keeps going
    ListingPositions jobPositions_;      // of the job being walked, in a walk that keeps going
    std::uint64_t jobRecordParent_ = 0;  // and where its record goes, in a walk that orders
    std::uint32_t jobRecordPosition_ = 0;
    DirectoryRecord record_;            // of the directory being listed, in that walk
    std::uint64_t listingDevice_ = 0;   // its file system, as the system numbers it
    std::int64_t summarizedBelow_ = 0;  // the stage's SummarizedBelow, for this listing part
    // Its entries of one getdents call that go into the record, in the order of their status
    // calls, and where each entry of that call's listing is among them.
    std::vector<RecordedEntry> recorded_;
    std::vector<std::uint32_t> recordedAt_;
    static constexpr std::uint32_t kNotRecorded = UINT32_MAX;
    std::vector<LeftOutDirectory> leftOut_;
    std::vector<Level> levels_;
    std::size_t firstHeld_ = 0;     // levels below this one hold no descriptor
    std::size_t handOverFrom_ = 0;  // levels below this one have nothing left to hand over
    UniqueFd carried_;              // the descriptor of a level left, for re-opening one above
    std::size_t carriedFrom_ = 0;   // the index that level had
    std::unordered_set<DirectoryIdentity, DirectoryIdentityHash> onPath_;
    std::vector<Subdirectory> subdirectories_;
    std::vector<char> names_;
    std::vector<char> buffer_;
    std::vector<ListedEntry> listed_;
};

}  // namespace korvala
