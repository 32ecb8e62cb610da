/*
 * Runs one thread's share of a directory walk: Run takes jobs from the queue, and Walk follows
 * each one depth first without recursion, on a stack of levels. List opens and reads a whole
 * directory, CountListed adds its entries to this worker's own counts, and the subdirectories to
 * enter wait in two flat buffers that grow with a level and shrink again in Leave. Before the next
 * one is entered, HandOver may give waiting subdirectories to the queue. The queue, file calls,
 * settings and ordered stage are held by reference or pointer; the rest belongs to this worker.
 */
#include "parallel_worker.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "listing.h"
#include "long_path.h"
#include "utf8.h"

namespace korvala {

namespace {

// How many listed entries a worker goes between looking whether the walk was stopped and
// offering its figures to the progress line: a long directory is no silence.
constexpr unsigned kEntriesBetweenReports = 1024;

}  // namespace

// Positions are compared only in a walk that orders its entries, so a job pushed there must arrive
// with them filled in, as HandOver does. A walk that merely keeps going carries positions too, but
// its jobs take the plain Push.
void Queue(WalkQueue<DirectoryJob>& queue, const WalkSettings& settings, DirectoryJob job) {
    if (settings.ordered == nullptr) {
        queue.Push(std::move(job));
        return;
    }
    queue.PushInOrder(std::move(job), [](const DirectoryJob& a, const DirectoryJob& b) {
        return a.positions < b.positions;
    });
}

// Whatever Walk throws, exhausted memory included, ends this worker's loop and is passed to the
// queue as the walk's error; nothing of it leaves Run.
void ParallelWorker::Run() {
    try {
        DirectoryJob job;
        while (queue_.Take(job)) {
            Walk(std::move(job));
        }
    } catch (...) {
        queue_.Fail(std::current_exception());
        if (settings_.ordered != nullptr) {
            settings_.ordered->Stop();
        }
    }
}

void ParallelWorker::Failed(DWORD error) const {
    throw EInOutError(static_cast<int>(error));
}

// The path moves into path_ first, and the rest of the job stays in job_, where List, LeaveOut and
// HandOver read it until the next job. If the job's own directory is not entered, levels_ stays
// empty and the loop never starts.
void ParallelWorker::Walk(DirectoryJob job) {
    path_ = std::move(job.path);
    levels_.clear();
    subdirectories_.clear();
    names_.clear();
    handOverFrom_ = 0;
    job_ = std::move(job);
    List(0, kJobLevel, job_.recordPosition);
    while (!levels_.empty() && !queue_.Stopped()) {
        if (levels_.back().next == levels_.back().end) {
            Leave();
            continue;
        }
        HandOver();
        Level& top = levels_.back();
        if (top.next < top.end) {
            const std::size_t parentPathLength = path_.size();
            // next moves on before List runs, so a directory that is left out is not tried again.
            // List may grow levels_ and move its storage, so `top` must not be used after that
            // call.
            const Subdirectory subdirectory = subdirectories_[top.next++];
            AppendName(path_, names_.data() + subdirectory.name);
            List(parentPathLength, levels_.size() - 1, subdirectory.position);
        }
    }
}

// As the one-thread walk enters a directory: opened as a change into it would open it, then
// opened for listing; its volume read at the root, and below it only when one file system is
// counted; its description (whether it could be listed) taken before its first batch is read.
void ParallelWorker::List(std::size_t parentPathLength, std::size_t parent,
                          std::uint32_t position) {
    const bool isJob = parent == kJobLevel;
    const bool root = isJob && job_.root;
    OrderedEntries* const ordered = settings_.ordered;
    DirectoryListing listing;
    DWORD error = OpenToEnter(calls_, path_.c_str());
    if (error == ERROR_SUCCESS) {
        error = listing.Open(calls_, path_.c_str());
    }
    if (error != ERROR_SUCCESS) {
        LeaveOut(error, parent, position, parentPathLength);
        return;
    }
    const bool readable = listing.Readable();
    // A directory starts with the volume of the one it is listed in, from the job or from the
    // parent level, and keeps it when the serial is not read below or cannot be.
    DWORD volume = root ? 0 : isJob ? job_.volume : levels_[parent].volume;
    if (DWORD serial = 0; (root || settings_.rule.oneFileSystem) &&
                          listing.Handle() != INVALID_HANDLE_VALUE &&
                          calls_.VolumeSerial(listing.Handle(), &serial)) {
        volume = serial;
    }
    const std::uint64_t recordParent = isJob ? job_.recordParent : levels_[parent].recordId;
    if (root) {
        // Set before anything below the root is listed: deeper directories are compared with it,
        // and HandOver copies it into every job it makes.
        job_.rootVolume = volume;
        if (ordered != nullptr) {
            RecordedEntry facts;
            facts.kind = EntryKind::Directory;
            facts.device = volume;
            if (OwnFacts own; OwnFactsOf(listing.Handle(), own)) {
                facts.apparentSize = own.size;
                facts.allocatedSize = own.allocatedSize;
                facts.inode = own.fileIndex;
            }
            ordered->SetRoot(facts);
        }
    } else if (settings_.rule.oneFileSystem && volume != job_.rootVolume) {
        // Listed only to read its volume: none of it is counted.
        Refuse(recordParent, position, EntryMark::OtherFileSystem);
        // A return that adds no level must cut path_ back itself, since Leave does so only for
        // levels that were pushed.
        path_.resize(parentPathLength);
        return;
    }
    std::uint64_t recordId = 0;
    if (ordered != nullptr) {
        recordId = ordered->NewId();
        record_.Begin(recordParent, position, recordId, readable);
        // Read once for each directory, so one limit holds for all the files of its listing.
        summarizedBelow_ = ordered->SummarizedBelow();
    }
    const std::size_t first = subdirectories_.size();
    // Taken before any entry is counted, to remember how large the buffers were. With 5
    // subdirectories and 40 characters already held, a listing that adds 3 gets begin and next 5,
    // end 8 and namesBegin 40, and Leave later shrinks the buffers to 5 and 40.
    const Level level{path_.size(),  parentPathLength, first,    first,   first,
                      names_.size(), volume,           recordId, position};
    ListedRecord listed;
    // The index advances for every record read, even those that are not entries or are left out,
    // so positions may have gaps but still rise in listing order.
    for (std::uint32_t index = 0;; ++index) {
        if (error = listing.Next(calls_, listed); error == ERROR_NO_MORE_FILES) {
            break;
        } else if (error != ERROR_SUCCESS) {
            Failed(error);  // a listing cut short must not pass for a complete one
        }
        CountListed(listed, index, volume, recordId);
        if ((index + 1) % kEntriesBetweenReports == 0) {
            ReportProgress();
            if (queue_.Stopped()) {
                return;
            }
        }
    }
    // A listing a stopped walk cut short is never emitted.
    if (ordered != nullptr && !queue_.Stopped()) {
        record_.entries = ordered->Submit(std::move(record_));
    }
    levels_.push_back(level);
    levels_.back().end = subdirectories_.size();
    ReportProgress();
}

void ParallelWorker::CountListed(const ListedRecord& record, std::uint32_t position, DWORD volume,
                                 std::uint64_t recordId) {
    const ListedName taken = TakeListedName(record, settings_.rule);
    if (taken == ListedName::NotAnEntry) {
        return;
    }
    OrderedEntries* const ordered = settings_.ordered;
    const bool isDirectory = (record.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const EntryKind kind = EntryKindOf(record.attributes);
    if (taken == ListedName::NotCounted) {
        // No sizes and no identity; a file so named is not passed on at all where files are
        // summarized.
        if (ordered != nullptr && (summarizedBelow_ == EntrySink::kEveryEntry || isDirectory)) {
            name_.clear();
            AppendUtf8(record.name, name_);
            record_.Append(RecordedEntry{name_, kind, false});
        }
        return;
    }
    if (!settings_.leftOut.empty() && IsLeftOut(volume, record.fileId)) {
        return;  // as if it were not there
    }
    // The same figure is totalled and compared with the limit for summarizing. With a limit of
    // 4096, a file of 4095 bytes goes into the directory's summary and one of 4096 gets a record
    // of its own.
    const std::int64_t bytes = settings_.rule.diskUsage ? record.allocatedSize : record.size;
    // Directories are counted here, in their parent's listing, so one that later cannot be entered
    // needs no counting in LeaveOut.
    counts_.Count(bytes, isDirectory);
    const EntryIdentity identity = EntryIdentityOf(record);
    const bool entered = isDirectory && !IsCountedButNotEntered(identity);
    if (ordered != nullptr) {
        // Every link of a file counts each time (a listing gives no link count), so any file
        // below the sink's size may be summarized.
        if (!isDirectory && summarizedBelow_ != EntrySink::kEveryEntry &&
            bytes < summarizedBelow_) {
            ++record_.files.files;
            record_.files.apparentSize += record.size;
            record_.files.allocatedSize += record.allocatedSize;
        } else {
            name_.clear();
            AppendUtf8(record.name, name_);
            record_.Append(RecordedEntry{name_, kind, true, isDirectory, position, record.size,
                                         record.allocatedSize, volume, record.fileId, 1});
        }
        if (isDirectory && !entered) {
            std::wstring longPath = path_;
            AppendName(longPath, record.name);
            // Submitted while this directory's own record is still being filled, so the ordered
            // stage receives the refusal ahead of the parent it belongs to.
            Refuse(recordId, position, RefusalOf(calls_, longPath, identity));
        }
    }
    if (entered) {
        // An offset, not a pointer, because names_ may move as it grows.
        subdirectories_.push_back(Subdirectory{names_.size(), position});
        names_.insert(names_.end(), record.name.begin(), record.name.end());
        names_.push_back(L'\0');
    }
}

// Both values must match, as a file index identifies a file only within its volume.
bool ParallelWorker::IsLeftOut(DWORD volume, std::uint64_t fileId) const {
    return std::any_of(
        settings_.leftOut.begin(), settings_.leftOut.end(),
        [&](const LeftOutFile& file) { return file.device == volume && file.inode == fileId; });
}

// Takes failures to open only; an error in the middle of a listing ends the walk even when keeping
// going. The error text is built from path_ before it is cut back.
void ParallelWorker::LeaveOut(DWORD error, std::size_t parent, std::uint32_t position,
                              std::size_t parentPathLength) {
    const bool isJob = parent == kJobLevel;
    if (!settings_.keepGoing || (isJob && job_.root)) {
        Failed(error);
    }
    leftOut_.push_back(LeftOutDirectory{
        isJob ? job_.positions : PositionsBelow(parent, position),
        EInOutError(static_cast<int>(error), Utf8FromWide(WithoutLongForm(path_)))});
    Refuse(isJob ? job_.recordParent : levels_[parent].recordId, position, EntryMark::Unreadable);
    path_.resize(parentPathLength);
}

void ParallelWorker::Refuse(std::uint64_t recordParent, std::uint32_t position, EntryMark mark) {
    if (settings_.ordered != nullptr) {
        DirectoryRecord record;
        record.parent = recordParent;
        record.position = position;
        record.mark = mark;
        settings_.ordered->Submit(std::move(record));
    }
}

// Level 0 is the job's own directory, whose position already ends job_.positions, so the loop
// starts at 1. With job positions 4, 2 and levels 1 and 2 at 7 and 0, a subdirectory at 5 of level
// 2 gets 4, 2, 7, 0, 5.
ListingPositions ParallelWorker::PositionsBelow(std::size_t k, std::uint32_t position) const {
    ListingPositions positions = job_.positions;
    for (std::size_t i = 1; i <= k; ++i) {
        positions.push_back(levels_[i].position);
    }
    positions.push_back(position);
    return positions;
}

void ParallelWorker::Leave() {
    const Level& top = levels_.back();
    path_.resize(top.parentPathLength);
    names_.resize(top.namesBegin);
    subdirectories_.resize(top.begin);
    levels_.pop_back();
    if (handOverFrom_ > levels_.size()) {
        handOverFrom_ = levels_.size();
    }
}

// Asks the queue again before each job, so it stops as soon as enough was given. With 2 left in
// level 0 and 3 in the innermost level 1, a queue that stays hungry gets 2 and then 2, one is
// kept, and handOverFrom_ becomes 1.
void ParallelWorker::HandOver() {
    if (!queue_.WantsWork()) {
        return;
    }
    const bool placed = settings_.ordered != nullptr || settings_.keepGoing;
    for (std::size_t k = handOverFrom_; k < levels_.size(); ++k) {
        Level& level = levels_[k];
        // The innermost level keeps one for this worker, so that a chain is never passed from
        // worker to worker.
        const bool innermost = k + 1 == levels_.size();
        while (level.end - level.next > (innermost ? 1 : 0)) {
            if (!queue_.WantsWork()) {
                return;
            }
            const Subdirectory& subdirectory = subdirectories_[level.next++];
            DirectoryJob job;
            // path_ names the innermost directory, so its first pathLength characters are the path
            // of any level above it.
            job.path = path_.substr(0, level.pathLength);
            AppendName(job.path, names_.data() + subdirectory.name);
            job.volume = level.volume;
            job.rootVolume = job_.rootVolume;
            job.recordParent = level.recordId;
            job.recordPosition = subdirectory.position;
            if (placed) {
                job.positions = PositionsBelow(k, subdirectory.position);
            }
            Queue(queue_, settings_, std::move(job));
        }
        if (!innermost && level.next == level.end && handOverFrom_ == k) {
            handOverFrom_ = k + 1;  // nothing left to enter here, and there never will be
        }
    }
}

// Passes on only the growth since the last report: with 1500 items counted and 1024 reported, it
// adds 476.
void ParallelWorker::ReportProgress() {
    if (reportProgress_) {
        queue_.AddProgress(counts_.items - reported_.items,
                           counts_.totalSize - reported_.totalSize);
        reported_ = counts_;
    }
}

}  // namespace korvala
