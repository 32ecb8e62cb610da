#include "ordered_entries.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "byte_fields.h"
#include "errors.h"
#include "platform/scratch_file.h"

namespace korvala {

namespace {

// An entry's first byte: its kind in the low two bits, then whether it is counted and awaited.
constexpr unsigned char kKindMask = 0x03;
constexpr unsigned char kCounted = 0x04;
constexpr unsigned char kAwaited = 0x08;

// Decodes the entry at `at` (in a record's entries) and moves `at` past it.
RecordedEntry Decode(const char*& at) {
    RecordedEntry entry;
    const auto flags = static_cast<unsigned char>(*at++);
    entry.kind = static_cast<EntryKind>(flags & kKindMask);
    entry.counted = (flags & kCounted) != 0;
    entry.awaited = (flags & kAwaited) != 0;
    if (entry.awaited) {
        entry.position = GetField<std::uint32_t>(at);
    }
    if (entry.counted) {
        entry.apparentSize = GetField<std::int64_t>(at);
        entry.allocatedSize = GetField<std::int64_t>(at);
        entry.device = GetField<std::uint64_t>(at);
        entry.inode = GetField<std::uint64_t>(at);
        entry.linkCount = GetField<std::uint32_t>(at);
    }
    const auto length = GetField<std::uint16_t>(at);
    entry.name = std::string_view(at, length);
    at += length;
    return entry;
}

}  // namespace

std::size_t DirectoryRecord::EncodedSize(const RecordedEntry& entry) {
    constexpr std::size_t kFactBytes =
        2 * sizeof(std::int64_t) + 2 * sizeof(std::uint64_t) + sizeof(std::uint32_t);
    return 1 + (entry.awaited ? sizeof entry.position : 0) + (entry.counted ? kFactBytes : 0) +
           sizeof(std::uint16_t) + entry.name.size();
}

void DirectoryRecord::Begin(std::uint64_t parentId, std::uint32_t place, std::uint64_t ownId,
                            bool listed) {
    parent = parentId;
    position = place;
    id = ownId;
    mark = listed ? EntryMark::None : EntryMark::Unreadable;
    entries.clear();
    files = FilesSummary{};
}

void DirectoryRecord::Append(const RecordedEntry& entry) {
    unsigned char flags = static_cast<unsigned char>(entry.kind) & kKindMask;
    flags |= entry.counted ? kCounted : 0;
    flags |= entry.awaited ? kAwaited : 0;
    const std::size_t at = entries.size();
    ReserveRecordBytes(entries, at + EncodedSize(entry));
    entries.resize(at + EncodedSize(entry));
    char* out = entries.data() + at;
    *out++ = static_cast<char>(flags);
    const auto put = [&out](const auto& value) {
        std::memcpy(out, &value, sizeof value);
        out += sizeof value;
    };
    if (entry.awaited) {
        put(entry.position);
    }
    if (entry.counted) {
        put(entry.apparentSize);
        put(entry.allocatedSize);
        put(entry.device);
        put(entry.inode);
        put(entry.linkCount);
    }
    put(static_cast<std::uint16_t>(entry.name.size()));  // a name is at most 255 bytes
    std::memcpy(out, entry.name.data(), entry.name.size());
}

void DirectoryRecord::AppendWire(std::vector<char>& out) const {
    PutField(out, parent);
    PutField(out, position);
    PutField(out, id);
    PutField(out, static_cast<std::uint8_t>(mark));
    PutField(out, files.files);
    PutField(out, files.apparentSize);
    PutField(out, files.allocatedSize);
    PutField(out, static_cast<std::uint64_t>(entries.size()));
    out.insert(out.end(), entries.begin(), entries.end());
}

std::int64_t RecordStage::SummarizedBelow() const {
    return EntrySink::kEveryEntry;
}

DirectoryRecord DirectoryRecord::FromWire(const char*& at, const char* end) {
    constexpr std::size_t kHeader = 8 + 4 + 8 + 1 + 3 * 8 + 8;
    if (static_cast<std::size_t>(end - at) < kHeader) {
        throw EInOutError(EPROTO);
    }
    DirectoryRecord record;
    record.parent = GetField<std::uint64_t>(at);
    record.position = GetField<std::uint32_t>(at);
    record.id = GetField<std::uint64_t>(at);
    record.mark = static_cast<EntryMark>(GetField<std::uint8_t>(at));
    record.files.files = GetField<std::int64_t>(at);
    record.files.apparentSize = GetField<std::int64_t>(at);
    record.files.allocatedSize = GetField<std::int64_t>(at);
    const auto size = GetField<std::uint64_t>(at);
    if (static_cast<std::uint64_t>(end - at) < size) {
        throw EInOutError(EPROTO);
    }
    ReserveRecordBytes(record.entries, size);
    record.entries.assign(at, at + size);
    at += size;
    return record;
}

OrderedEntries::OrderedEntries(EntrySink& sink, std::string root, const CountingRule& rule,
                               std::size_t heldBudget)
    : sink_(sink), root_(std::move(root)), rule_(rule), heldBudget_(heldBudget) {}

OrderedEntries::~OrderedEntries() {
    if (spillFile_ != nullptr) {
        std::fclose(spillFile_);
    }
}

std::uint64_t OrderedEntries::NewId() {
    return nextId_.fetch_add(1, std::memory_order_relaxed);
}

void OrderedEntries::SetRoot(const RecordedEntry& root) {
    rootFacts_ = root;
}

RecordBytes OrderedEntries::Submit(DirectoryRecord record) {
    const Key key{record.parent, record.position};
    const bool listed = record.mark == EntryMark::None;  // a worker lists another after it
    Held held;
    held.bytes = record.entries.capacity() + kIndexBytes;
    held.record = std::move(record);
    const bool awaited = awaitedParent_.load(std::memory_order_relaxed) == key.parent &&
                         awaitedPosition_.load(std::memory_order_relaxed) == key.position;
    RecordBytes room;
    if (!awaited && !held.record.entries.empty() &&
        heldBytes_.load(std::memory_order_relaxed) + held.bytes > heldBudget_) {
        // The worker keeps the room of a record it spilled: freed here and taken anew for its
        // next listing, it would only move about the heap of every thread that spills.
        Spill(held, room);
    }
    const std::size_t now =
        heldBytes_.fetch_add(held.bytes, std::memory_order_relaxed) + held.bytes;
    std::size_t peak = peakHeld_.load(std::memory_order_relaxed);
    while (now > peak && !peakHeld_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    // A thread's number is often its stack's address, a multiple of the page size: mixed, so
    // that threads fall to different shards.
    const std::uint64_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    Shard& shard = shards_[(thread * 0x9E3779B97F4A7C15ULL >> 32) % shards_.size()];
    const std::lock_guard lock(shard.mutex);
    shard.come.emplace_back(key, std::move(held));
    if (listed && room.capacity() == 0 && !shard.room.empty()) {
        room = std::move(shard.room.back());
        shard.room.pop_back();
        heldBytes_.fetch_sub(room.capacity(), std::memory_order_relaxed);  // the worker's now
    }
    return room;
}

void OrderedEntries::Spill(Held& held, RecordBytes& room) {
    const std::lock_guard lock(spillMutex_);
    if (spillFile_ == nullptr) {
        // Removed by the system when closed, or when the program ends: nothing is left.
        spillFile_ = OpenScratchFile();
        if (spillFile_ == nullptr) {
            throw EInOutError(errno != 0 ? errno : EIO);
        }
    }
    RecordBytes& entries = held.record.entries;
    if (spillBuffer_.size() + entries.size() > kSpillBuffer) {
        WriteSpillBuffer();
    }
    spillBuffer_.insert(spillBuffer_.end(), entries.begin(), entries.end());
    held.spillOffset = spillEnd_;
    held.spillSize = entries.size();
    spillEnd_ += static_cast<std::int64_t>(entries.size());
    room = std::move(entries);
    room.clear();
    entries = RecordBytes();
    held.bytes = kIndexBytes;
    spilled_.fetch_add(1, std::memory_order_relaxed);
}

// Under spillMutex_: what is kept of the records spilled goes to the file's end, in one write.
void OrderedEntries::WriteSpillBuffer() {
    if (spillBuffer_.empty()) {
        return;
    }
    if (SeekScratchFile(spillFile_, spillWritten_) != 0 ||
        std::fwrite(spillBuffer_.data(), 1, spillBuffer_.size(), spillFile_) !=
            spillBuffer_.size() ||
        std::fflush(spillFile_) != 0) {
        throw EInOutError(errno != 0 ? errno : EIO);
    }
    spillWritten_ += static_cast<std::int64_t>(spillBuffer_.size());
    spillBuffer_.clear();
}

void OrderedEntries::ReadBack(Held& held) {
    RecordBytes& entries = held.record.entries;
    // Into the room of a record emitted, where there is one large enough: records read back
    // then take no memory the stage did not have already.
    for (auto kept = room_.begin(); kept != room_.end(); ++kept) {
        if (kept->capacity() >= held.spillSize) {
            roomKept_ -= kept->capacity();
            heldBytes_.fetch_sub(kept->capacity(), std::memory_order_relaxed);
            entries = std::move(*kept);
            room_.erase(kept);
            break;
        }
    }
    ReserveRecordBytes(entries, held.spillSize);
    const std::lock_guard lock(spillMutex_);
    if (held.spillOffset >= spillWritten_) {
        const auto at = spillBuffer_.begin() + (held.spillOffset - spillWritten_);
        entries.assign(at, at + static_cast<std::ptrdiff_t>(held.spillSize));
        return;
    }
    entries.resize(held.spillSize);
    if (SeekScratchFile(spillFile_, held.spillOffset) != 0 ||
        std::fread(entries.data(), 1, entries.size(), spillFile_) != entries.size()) {
        throw EInOutError(errno != 0 ? errno : EIO);
    }
}

void OrderedEntries::Stop() {
    {
        const std::lock_guard lock(stopMutex_);
        stopped_ = true;
    }
    stop_.notify_one();
}

void OrderedEntries::Collect() {
    std::vector<std::pair<Key, Held>> come;
    for (Shard& shard : shards_) {
        {
            const std::lock_guard lock(shard.mutex);
            come.swap(shard.come);
            // Only to a shard a worker puts records in: the others' would lie idle.
            while (!come.empty() && shard.room.size() < kRoomPerShard && !room_.empty()) {
                roomKept_ -= room_.back().capacity();
                shard.room.push_back(std::move(room_.back()));
                room_.pop_back();
            }
        }
        for (auto& [key, held] : come) {
            held_.emplace(key, std::move(held));
        }
        come.clear();
    }
}

bool OrderedEntries::Take(const Key& key, std::chrono::steady_clock::time_point deadline,
                          DirectoryRecord& record) {
    constexpr std::chrono::microseconds kLookAgain{250};
    auto place = held_.find(key);
    if (place == held_.end()) {
        awaitedParent_.store(key.parent, std::memory_order_relaxed);
        awaitedPosition_.store(key.position, std::memory_order_relaxed);
        for (;;) {
            Collect();
            if ((place = held_.find(key)) != held_.end()) {
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            std::unique_lock lock(stopMutex_);
            if (stopped_ || now >= deadline ||
                stop_.wait_until(lock, std::min(deadline, now + kLookAgain),
                                 [this] { return stopped_; })) {
                lock.unlock();
                Collect();  // what came before the walk stopped is still the walk's
                if ((place = held_.find(key)) != held_.end()) {
                    break;
                }
                return false;
            }
        }
    }
    Held held = std::move(place->second);
    held_.erase(place);
    heldBytes_.fetch_sub(held.bytes, std::memory_order_relaxed);
    if (held.spillOffset >= 0) {
        ReadBack(held);
    }
    record = std::move(held.record);
    return true;
}

EntryFacts OrderedEntries::Facts(const RecordedEntry& entry) {
    EntryFacts facts;
    facts.name = entry.name;
    facts.kind = entry.kind;
    if (!entry.counted) {
        facts.mark = EntryMark::NotCounted;
        facts.fileSystem = frames_.back().fileSystem;  // not asked: the directory's own
        facts.bytesCounted = false;
        return facts;
    }
    facts.apparentSize = entry.apparentSize;
    facts.allocatedSize = entry.allocatedSize;
    facts.inode = entry.inode;
    facts.linkCount = entry.linkCount;
    facts.fileSystem = fileSystems_.Number(entry.device);
    if (rule_.diskUsage && entry.kind != EntryKind::Directory) {
        facts.bytesCounted = firstLinks_.Counts(entry.device, entry.inode, entry.linkCount);
    }
    return facts;
}

bool OrderedEntries::Emit(std::chrono::steady_clock::time_point deadline) {
    if (done_) {
        return true;
    }
    if (!rootEntered_) {
        DirectoryRecord root;
        if (!Take(Key{DirectoryRecord::kNoParent, 0}, deadline, root)) {
            return false;
        }
        rootEntered_ = true;
        EntryFacts facts = Facts(rootFacts_);
        facts.name = root_;
        facts.mark = root.mark;      // Unreadable for a root that could not be listed
        facts.bytesCounted = false;  // the root is not counted in the figures
        EnterFrame(std::move(root), facts, rootFacts_.device);
    }
    // The clock is read once every so many entries: a sink's call costs far less than reading it.
    constexpr int kEntriesBetweenClocks = 256;
    int sinceClock = 0;
    while (!frames_.empty()) {
        if (!EmitNext(deadline)) {
            return false;
        }
        if (++sinceClock == kEntriesBetweenClocks) {
            sinceClock = 0;
            if (!frames_.empty() && std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
        }
    }
    done_ = true;
    return true;
}

void OrderedEntries::EnterFrame(DirectoryRecord record, const EntryFacts& facts,
                                std::uint64_t device) {
    sink_.EnterDirectory(facts);
    const FilesSummary files = record.files;
    frames_.push_back(Frame{std::move(record), 0, facts.fileSystem, device, files});
    // Asked once a directory: a call an entry would cost more than the files it spares, and an
    // answer a little old only summarizes fewer.
    below_ = sink_.SummarizedBelow();
    summarizedBelow_.store(below_, std::memory_order_relaxed);
}

bool OrderedEntries::Summarized(const RecordedEntry& entry, Frame& frame) const {
    if (below_ == EntrySink::kEveryEntry || entry.kind == EntryKind::Directory) {
        return false;
    }
    if (!entry.counted) {
        return true;  // not passed on at all
    }
    const std::int64_t bytes = rule_.diskUsage ? entry.allocatedSize : entry.apparentSize;
    if (bytes >= below_ || entry.device != frame.device ||
        (rule_.diskUsage && entry.linkCount > 1)) {
        return false;
    }
    ++frame.files.files;
    frame.files.apparentSize += entry.apparentSize;
    frame.files.allocatedSize += entry.allocatedSize;
    return true;
}

bool OrderedEntries::EmitNext(std::chrono::steady_clock::time_point deadline) {
    Frame& top = frames_.back();
    const RecordBytes& entries = top.record.entries;
    if (top.next == entries.size()) {
        // Kept only within what the records held leave of the budget, so that room and records
        // together never take more, however far ahead the workers are.
        const std::size_t capacity = entries.capacity();
        if (capacity <= kLargestRoomKept && roomKept_ + capacity <= kRoomKept &&
            heldBytes_.load(std::memory_order_relaxed) + capacity <= heldBudget_) {
            heldBytes_.fetch_add(capacity, std::memory_order_relaxed);
            roomKept_ += capacity;
            room_.push_back(std::move(top.record.entries));
            room_.back().clear();
        }
        const FilesSummary files = top.files;
        frames_.pop_back();
        if (files.files > 0) {
            sink_.Files(files);
        }
        sink_.LeaveDirectory();
        return true;
    }
    const char* at = entries.data() + top.next;
    const RecordedEntry entry = Decode(at);
    if (!entry.awaited) {
        top.next = static_cast<std::size_t>(at - entries.data());
        if (!Summarized(entry, top)) {
            sink_.Entry(Facts(entry));
        }
        return true;
    }
    DirectoryRecord record;
    if (!Take(Key{top.record.id, entry.position}, deadline, record)) {
        return false;  // the entry is decoded again when its record has come
    }
    top.next = static_cast<std::size_t>(at - entries.data());
    EntryFacts facts = Facts(entry);
    if (record.mark != EntryMark::None) {
        facts.mark = record.mark;
        sink_.Entry(facts);
        return true;
    }
    // `top` and `entries` are no more.
    EnterFrame(std::move(record), facts, entry.device);
    return true;
}

std::size_t OrderedEntries::PeakHeld() const {
    return peakHeld_.load(std::memory_order_relaxed);
}

std::size_t OrderedEntries::SpilledRecords() const {
    return spilled_.load(std::memory_order_relaxed);
}

}  // namespace korvala
