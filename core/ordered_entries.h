#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "entry_sink.h"
#include "file_system_numbers.h"
#include "first_links.h"
#include "record_bytes.h"
#include "record_stage.h"
#include "scan.h"

namespace korvala {

// An entry as a worker of a parallel walk lists it, before the ordered stage numbers its file
// system and applies the link rule.
struct RecordedEntry {
    std::string_view name;
    EntryKind kind = EntryKind::File;
    // False for a name the counting rule leaves out: it has no sizes and no identity.
    bool counted = true;
    // A directory whose own record tells whether the walk entered it, and what it holds; that
    // record names it by its place in the listing.
    bool awaited = false;
    std::uint32_t position = 0;
    std::int64_t apparentSize = 0;
    std::int64_t allocatedSize = 0;
    std::uint64_t device = 0;  // the system's number of its file system
    std::uint64_t inode = 0;
    std::uint32_t linkCount = 1;
};

// One directory as a worker met it: where it stands in the one-thread walk's order (the record of
// the directory it is listed in, and its place in that listing), and either its entries in
// listing order or why it was not entered. A directory's entries that are directories are
// `awaited`: each has a record of its own, which names this one's `id` as its parent.
struct DirectoryRecord {
    static constexpr std::uint64_t kNoParent = 0;  // the root's parent

    std::uint64_t parent = kNoParent;
    std::uint32_t position = 0;
    std::uint64_t id = 0;              // from OrderedEntries::NewId; 0 for a record with a mark
    EntryMark mark = EntryMark::None;  // None: entered, with `entries`; else no entries
    RecordBytes entries;               // AppendEntry's, in listing order
    // Its files the sink takes as one figure (OrderedEntries::SummarizedBelow), not in `entries`.
    FilesSummary files;

    // Begins the record of a directory about to be listed (or, not `listed`, that cannot be):
    // no entries yet, in the room the record had.
    void Begin(std::uint64_t parentId, std::uint32_t place, std::uint64_t ownId, bool listed);
    // Appends one entry in the record's own compact form.
    void Append(const RecordedEntry& entry);
    // The bytes Append adds for `entry`.
    static std::size_t EncodedSize(const RecordedEntry& entry);

    // The whole record as bytes, appended to `out`, for another process's stage; and back.
    void AppendWire(std::vector<char>& out) const;
    // Reads the record at `at` of `end`, moving `at` past it; throws EInOutError(EPROTO) when
    // the bytes end before it does.
    static DirectoryRecord FromWire(const char*& at, const char* end);
};

// The ordered stage of a parallel walk: workers on any thread Submit the record of every
// directory they list, or decide not to enter, in whatever order they meet them; the calling
// thread's Emit passes them to an EntrySink in the one-thread walk's order (depth first,
// pre-order, each directory's entries in listing order), waiting when the next directory's record
// has not come yet, with the facts and the marks that walk gives: file systems numbered in the
// order the stream meets them, and under the disk-usage rule a file of several links counted at
// its first link in that order (its later links `bytesCounted` false).
//
// Memory: the records of the directories on the path being emitted (as the one-thread walk holds
// their listings), plus the records that came ahead of their turn, held up to `heldBudget` bytes
// (4 MiB by default, a record counted with its bookkeeping); past it, a record that is not the
// one awaited is written to a temporary file (core/platform/scratch_file.h) and read back in its
// turn, leaving kIndexBytes of index in memory (and up to kSpillBuffer bytes of records gathered
// for one write to it); the worker that submitted it keeps its room for its next listing, and a
// record read back takes the room of one emitted where there is one. The record awaited is never
// written out, and so may take the held bytes past the budget by its own size. Records are made
// of the blocks of RecordPool, so that the memory they take is what the stage holds, whichever
// thread made them. Within the same budget, the room of emptied records kept for
// the workers to reuse, each of at most kLargestRoomKept: kRoomKept bytes at the stage, and what it
// hands on, kRoomPerShard in each shard its workers use; room is kept only where the records held
// leave it, so that records and room together stay within the budget however far ahead the
// workers get. Workers never wait for the stage, so the worker walking the directory it awaits
// never waits either; nor do they wake it: a stage that waits looks again every quarter of a
// millisecond, which costs less than waking it for every directory of a chain.
//
//   OrderedEntries stage(sink, rule);                   // then, on worker threads:
//   stage.Submit(record);                               // each directory listed, or refused
//   while (!stage.Emit(deadline)) { progress; }          // on the calling thread
class OrderedEntries : public RecordStage {
public:
    static constexpr std::size_t kHeldBudget = std::size_t{4} << 20;
    // What a held record costs beside its entries (the map's node, the record, its key), and all
    // a spilled one costs.
    static constexpr std::size_t kIndexBytes = 96;

    // `root` names the root as the results name it; `rule` is the scan's counting rule.
    OrderedEntries(EntrySink& sink, std::string root, const CountingRule& rule,
                   std::size_t heldBudget = kHeldBudget);
    OrderedEntries(const OrderedEntries&) = delete;
    OrderedEntries& operator=(const OrderedEntries&) = delete;
    ~OrderedEntries() override;

    // A number for a directory's record that no other record of the walk has. Any thread.
    std::uint64_t NewId() override;
    // The root's own facts, before its record is submitted.
    void SetRoot(const RecordedEntry& root);
    // Takes a record from a worker, and gives back the room of one the stage is done with (or
    // none), for the worker's next record: memory freed on another thread than the one that took
    // it costs both a lock. Any thread; never waits for the stage. Throws EInOutError when a
    // record past the budget cannot be written to the temporary file.
    RecordBytes Submit(DirectoryRecord record) override;
    // Wakes a waiting Emit: the walk has stopped.
    void Stop() override;
    // Files whose counted bytes are below this, each of one link (under the disk-usage rule) and
    // on its directory's file system, may go into a record's `files` instead of its entries; a
    // name left out that is not a directory may be left out of it. It only grows. Any thread.
    std::int64_t SummarizedBelow() const override {
        return summarizedBelow_.load(std::memory_order_relaxed);
    }

    // Calls the sink for every entry it can, in order, until the root's end (true) or until
    // `deadline` passes or Stop is called while it waits for a record (false). What the sink
    // throws passes through. Calling thread only.
    bool Emit(std::chrono::steady_clock::time_point deadline);

    // The most bytes held at once (records and room), and how many records went to the temporary
    // file.
    std::size_t PeakHeld() const;
    std::size_t SpilledRecords() const;

private:
    struct Key {
        std::uint64_t parent;
        std::uint32_t position;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::uint64_t>()(key.parent * 0x9E3779B97F4A7C15ULL ^ key.position);
        }
    };
    struct Held {
        DirectoryRecord record;  // its entries empty while spilled
        std::int64_t spillOffset = -1;
        std::size_t spillSize = 0;
        std::size_t bytes = 0;  // counted against the budget
    };
    struct Frame {
        DirectoryRecord record;
        std::size_t next = 0;          // offset in record.entries
        std::uint32_t fileSystem = 0;  // its own, which its names left out are given
        std::uint64_t device = 0;      // and the system's number of it
        // Its files the sink takes as one figure, the record's and those the stage adds.
        FilesSummary files;
    };

    // A part of the records come and not yet looked at by the stage. A worker puts its records
    // in the one its thread falls to, so that workers seldom share a lock, and the stage moves
    // them to held_ when it looks for one it has not got.
    struct alignas(64) Shard {
        std::mutex mutex;
        std::vector<std::pair<Key, Held>> come;
        std::vector<RecordBytes> room;  // emptied records' entries, for its workers
    };
    static constexpr std::size_t kShards = 32;
    // Room kept for reuse: a few records a shard, each of a directory of some thousand entries
    // at most, so that what is kept stays within a few MiB.
    static constexpr std::size_t kRoomPerShard = 2;
    static constexpr std::size_t kRoomKept = std::size_t{1} << 20;  // bytes, at the stage
    static constexpr std::size_t kLargestRoomKept = std::size_t{64} << 10;

    // Takes the record at `key` out of the held ones, reading it back if spilled; false when it
    // has not come by `deadline`, or Stop was called.
    bool Take(const Key& key, std::chrono::steady_clock::time_point deadline,
              DirectoryRecord& record);
    // Moves what has come to held_.
    void Collect();
    // Moves the held record's entries to the temporary file, leaving their room in `room`.
    void Spill(Held& held, RecordBytes& room);
    void ReadBack(Held& held);
    // Emits one entry of the innermost frame; false when it waits for a record until `deadline`.
    bool EmitNext(std::chrono::steady_clock::time_point deadline);
    EntryFacts Facts(const RecordedEntry& entry);
    // Whether the sink takes `entry`, of the innermost directory, in its Files: added there.
    bool Summarized(const RecordedEntry& entry, Frame& frame) const;
    void EnterFrame(DirectoryRecord record, const EntryFacts& facts, std::uint64_t device);

    // First, so that the records' blocks go back to the pool before it may let them go.
    RecordPool::Use poolUse_;
    EntrySink& sink_;
    const std::string root_;
    const CountingRule rule_;
    const std::size_t heldBudget_;

    std::array<Shard, kShards> shards_;
    std::atomic<std::size_t> heldBytes_{0};
    std::atomic<std::size_t> peakHeld_{0};
    std::atomic<std::size_t> spilled_{0};
    // The record Emit waits for, which is never spilled; read without a lock, as a stale one
    // only costs a record read back, or one held past the budget.
    std::atomic<std::uint64_t> awaitedParent_{DirectoryRecord::kNoParent};
    std::atomic<std::uint32_t> awaitedPosition_{0};
    std::atomic<std::uint64_t> nextId_{1};
    // The sink's SummarizedBelow as the stage last asked it, for the workers.
    std::atomic<std::int64_t> summarizedBelow_{EntrySink::kEveryEntry};
    std::mutex stopMutex_;
    std::condition_variable stop_;
    bool stopped_ = false;  // under stopMutex_

    // Records spilled are gathered here and written a buffer at a time, so that the thread that
    // spills (another process's records come on one) makes one write where it would make
    // hundreds; a record read back may still be here.
    static constexpr std::size_t kSpillBuffer = std::size_t{256} << 10;
    void WriteSpillBuffer();
    std::mutex spillMutex_;
    std::FILE* spillFile_ = nullptr;
    std::int64_t spillEnd_ = 0;      // the records' end, with what is in the buffer
    std::int64_t spillWritten_ = 0;  // the file's end, where the buffer begins
    std::vector<char> spillBuffer_;

    // The calling thread's own.
    RecordedEntry rootFacts_;
    std::string rootName_;
    bool rootEntered_ = false;
    bool done_ = false;
    std::vector<Frame> frames_;
    std::int64_t below_ = EntrySink::kEveryEntry;  // summarizedBelow_'s, on this thread
    std::vector<RecordBytes> room_;                // of the records emitted, for the shards
    std::size_t roomKept_ = 0;                     // their capacity
    std::unordered_map<Key, Held, KeyHash> held_;
    FileSystemNumbers fileSystems_;
    FirstLinks firstLinks_;
};

}  // namespace korvala
