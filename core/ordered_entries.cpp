#include "ordered_entries.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "errors.h"

namespace korvala {

namespace {

// An entry's first byte: its kind in the low two bits, then whether it is counted and awaited.
constexpr unsigned char kKindMask = 0x03;
constexpr unsigned char kCounted = 0x04;
constexpr unsigned char kAwaited = 0x08;

template <typename Value>
void Put(std::vector<char>& bytes, const Value& value) {
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename Value>
Value Get(const char*& at) {
    Value value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

// Decodes the entry at `at` (in a record's entries) and moves `at` past it.
RecordedEntry Decode(const char*& at) {
    RecordedEntry entry;
    const auto flags = static_cast<unsigned char>(*at++);
    entry.kind = static_cast<EntryKind>(flags & kKindMask);
    entry.counted = (flags & kCounted) != 0;
    entry.awaited = (flags & kAwaited) != 0;
    if (entry.awaited) {
        entry.position = Get<std::uint32_t>(at);
    }
    if (entry.counted) {
        entry.apparentSize = Get<std::int64_t>(at);
        entry.allocatedSize = Get<std::int64_t>(at);
        entry.device = Get<std::uint64_t>(at);
        entry.inode = Get<std::uint64_t>(at);
        entry.linkCount = Get<std::uint32_t>(at);
    }
    entry.name = std::string_view(at);
    at += entry.name.size() + 1;
    return entry;
}

}  // namespace

void DirectoryRecord::Append(const RecordedEntry& entry) {
    unsigned char flags = static_cast<unsigned char>(entry.kind) & kKindMask;
    flags |= entry.counted ? kCounted : 0;
    flags |= entry.awaited ? kAwaited : 0;
    entries.push_back(static_cast<char>(flags));
    if (entry.awaited) {
        Put(entries, entry.position);
    }
    if (entry.counted) {
        Put(entries, entry.apparentSize);
        Put(entries, entry.allocatedSize);
        Put(entries, entry.device);
        Put(entries, entry.inode);
        Put(entries, entry.linkCount);
    }
    entries.insert(entries.end(), entry.name.begin(), entry.name.end());
    entries.push_back('\0');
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

void OrderedEntries::Submit(DirectoryRecord record) {
    const Key key{record.parent, record.position};
    Held held;
    held.bytes = record.entries.capacity() + kIndexBytes;
    held.record = std::move(record);
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        wake = waiting_ && key == awaited_;
        // The record awaited is never spilled: it is taken at once.
        if (!wake && heldBytes_ + held.bytes > heldBudget_ && !held.record.entries.empty()) {
            lock.unlock();
            Spill(held);
            lock.lock();
            wake = waiting_ && key == awaited_;
        }
        heldBytes_ += held.bytes;
        peakHeld_ = std::max(peakHeld_, heldBytes_);
        held_.emplace(key, std::move(held));
    }
    if (wake) {
        arrived_.notify_one();
    }
}

void OrderedEntries::Spill(Held& held) {
    const std::lock_guard lock(spillMutex_);
    if (spillFile_ == nullptr) {
        // Removed by the system as soon as it is made, or when the program ends: nothing is left.
        spillFile_ = std::tmpfile();
        if (spillFile_ == nullptr) {
            throw EInOutError(errno != 0 ? errno : EIO);
        }
    }
    std::vector<char>& entries = held.record.entries;
    if (std::fseek(spillFile_, static_cast<long>(spillEnd_), SEEK_SET) != 0 ||
        std::fwrite(entries.data(), 1, entries.size(), spillFile_) != entries.size()) {
        throw EInOutError(errno != 0 ? errno : EIO);
    }
    held.spillOffset = spillEnd_;
    held.spillSize = entries.size();
    spillEnd_ += static_cast<std::int64_t>(entries.size());
    std::vector<char>().swap(entries);
    held.bytes = kIndexBytes;
    ++spilled_;
}

void OrderedEntries::ReadBack(Held& held) {
    const std::lock_guard lock(spillMutex_);
    std::vector<char>& entries = held.record.entries;
    entries.resize(held.spillSize);
    if (std::fflush(spillFile_) != 0 ||
        std::fseek(spillFile_, static_cast<long>(held.spillOffset), SEEK_SET) != 0 ||
        std::fread(entries.data(), 1, entries.size(), spillFile_) != entries.size()) {
        throw EInOutError(errno != 0 ? errno : EIO);
    }
}

void OrderedEntries::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    arrived_.notify_one();
}

bool OrderedEntries::Take(const Key& key, std::chrono::steady_clock::time_point deadline,
                          DirectoryRecord& record) {
    Held held;
    {
        std::unique_lock lock(mutex_);
        auto place = held_.find(key);
        if (place == held_.end()) {
            awaited_ = key;
            waiting_ = true;
            arrived_.wait_until(lock, deadline, [&] {
                place = held_.find(key);
                return place != held_.end() || stopped_;
            });
            waiting_ = false;
            if (place == held_.end()) {
                return false;
            }
        }
        held = std::move(place->second);
        held_.erase(place);
        heldBytes_ -= held.bytes;
    }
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
        awaiting_ = true;
        if (!Take(Key{DirectoryRecord::kNoParent, 0}, deadline, root)) {
            return false;
        }
        awaiting_ = false;
        rootEntered_ = true;
        EntryFacts facts = Facts(rootFacts_);
        facts.name = root_;
        facts.bytesCounted = false;  // the root is not counted in the figures
        sink_.EnterDirectory(facts);
        frames_.push_back(Frame{std::move(root), 0});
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

bool OrderedEntries::EmitNext(std::chrono::steady_clock::time_point deadline) {
    Frame& top = frames_.back();
    const std::vector<char>& entries = top.record.entries;
    if (top.next == entries.size()) {
        frames_.pop_back();
        sink_.LeaveDirectory();
        return true;
    }
    const char* at = entries.data() + top.next;
    const RecordedEntry entry = Decode(at);
    if (!entry.awaited) {
        top.next = static_cast<std::size_t>(at - entries.data());
        sink_.Entry(Facts(entry));
        return true;
    }
    DirectoryRecord record;
    awaiting_ = true;
    if (!Take(Key{top.record.id, entry.position}, deadline, record)) {
        return false;  // the entry is decoded again when its record has come
    }
    awaiting_ = false;
    top.next = static_cast<std::size_t>(at - entries.data());
    EntryFacts facts = Facts(entry);
    if (record.mark != EntryMark::None) {
        facts.mark = record.mark;
        sink_.Entry(facts);
        return true;
    }
    sink_.EnterDirectory(facts);
    frames_.push_back(Frame{std::move(record), 0});  // `top` and `entries` are no more
    return true;
}

std::size_t OrderedEntries::PeakHeld() const {
    const std::lock_guard lock(mutex_);
    return peakHeld_;
}

std::size_t OrderedEntries::SpilledRecords() const {
    const std::lock_guard lock(mutex_);
    return spilled_;
}

}  // namespace korvala
