#include "parallel_worker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/platform/linux/pseudo_file_systems.h"

namespace korvala {

namespace {

// A listed directory is opened without following a link that may have replaced it since.
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Enough to go on from a directory that may be searched but not read.
constexpr int kEnterFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kListingBufferSize = std::size_t{32} << 10;
// A directory this deep is walked by the worker that found it: handing it over copies its path.
constexpr std::size_t kDeepestHandedOver = 1024;

// `below` (not empty) under `root`, joined as the one-thread walk joins the names it enters.
std::string FullPath(const std::string& root, const std::string& below) {
    std::string path = root;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + below;
}

// Whether a failure is this walk's own shortage rather than the directory's: more descriptors
// and memory are in use on several threads than on one.
bool RunsShort(long negativeErrno) {
    return negativeErrno == -EMFILE || negativeErrno == -ENFILE || negativeErrno == -ENOMEM;
}

bool IsLeftOut(const std::vector<LeftOutFile>& files, const struct stat& status) {
    return std::any_of(files.begin(), files.end(), [&](const LeftOutFile& file) {
        return file.device == status.st_dev && file.inode == status.st_ino;
    });
}

// The kind of an entry the counting rule leaves out, as the listing tells it without a status
// call.
EntryKind KindOfListed(unsigned char type) {
    switch (type) {
        case DT_DIR:
            return EntryKind::Directory;
        case DT_REG:
        case DT_UNKNOWN:
            return EntryKind::File;
        default:
            return EntryKind::Other;
    }
}

}  // namespace

ParallelWorker::ParallelWorker(WalkState& state, DirectoryOps& ops, bool reportProgress)
    : state_(state),
      ops_(ops),
      reportProgress_(reportProgress),
      rule_(state.Rule()),
      ordered_(state.Ordered()),
      plainListing_(!rule_.allNames && ordered_ == nullptr) {}

ParallelWorker::~ParallelWorker() {
    Unwind();
}

bool ParallelWorker::Prepare() {
    try {
        buffer_.resize(kListingBufferSize);
        listed_.reserve(1024);
        levels_.reserve(64);
        subdirectories_.reserve(1024);
        names_.reserve(std::size_t{16} << 10);
        onPath_.reserve(64);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ParallelWorker::Run() {
    try {
        WalkJob job;
        while (state_.Take(job)) {
            Walk(std::move(job));
            Unwind();
        }
    } catch (...) {
        state_.Fail(std::current_exception());
        if (ordered_ != nullptr) {
            ordered_->Stop();
        }
    }
}

void ParallelWorker::Walk(WalkJob job) {
    if (!job.fd.Valid()) {
        Open(job, *state_.Shared());
    }
    jobPath_ = std::move(job.path);
    jobPositions_ = std::move(job.positions);
    jobRecordParent_ = job.recordParent;
    jobRecordPosition_ = job.recordPosition;
    above_ = std::move(job.above);
    onPath_.clear();
    onPath_.insert(above_->begin(), above_->end());
    if (const int result = PushLevel(std::move(job.fd), job.identity, job.readable, kNoName, 0,
                                     job.recordParent, job.recordPosition);
        result < 0) {
        LeaveOutJob(result);
    }
    while (!levels_.empty() && !state_.Stopped()) {
        if (levels_.back().next == levels_.back().end) {
            Leave();
            continue;
        }
        HandOver();
        Level& top = levels_.back();
        if (top.next < top.end) {
            Enter(subdirectories_[top.next++]);  // a copy: entering may move the vector
        }
    }
}

// Opens a directory another process gave by its path below the root, a name at a time from the
// root and without following a link, as the walk that found it had entered it; the directories on
// the way, as this process sees them, are its loop guard. It was checked for loops and pseudo file
// systems where it was found.
void ParallelWorker::Open(WalkJob& job, const SharedRoot& root) {
    if (job.parent) {
        // Handed over here unopened: its identity and loop guard came with it.
        const std::size_t slash = job.path.rfind('/');
        OpenLast(job, job.parent->Get(),
                 job.path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
        job.parent.reset();
        return;
    }
    auto above = std::make_shared<DirectoryPath>();
    if (!job.path.empty()) {
        above->push_back(root.identity);
    }
    UniqueFd at;
    const auto atFd = [&] { return at.Valid() ? at.Get() : root.fd; };
    std::size_t begin = 0;
    for (std::size_t slash; (slash = job.path.find('/', begin)) != std::string::npos;
         begin = slash + 1) {
        const std::string name = job.path.substr(begin, slash - begin);
        const int fd = ops_.OpenAt(atFd(), name.c_str(), kEnterFlags);
        if (fd < 0) {
            ThrowInOut(fd);
        }
        at.Reset(fd);
        struct stat status {};
        if (const int result = ops_.Stat(fd, &status); result < 0) {
            ThrowInOut(result);
        }
        above->push_back(DirectoryIdentity{status.st_dev, status.st_ino});
    }
    const std::string name = job.path.empty() ? "." : job.path.substr(begin);
    OpenLast(job, atFd(), name.c_str());
    struct stat status {};
    if (const int result = ops_.Stat(job.fd.Get(), &status); result < 0) {
        ThrowInOut(result);
    }
    job.identity = DirectoryIdentity{status.st_dev, status.st_ino};
    job.above = std::move(above);
}

// Opens the job's directory `name` in `at` for listing, or only to go on from.
void ParallelWorker::OpenLast(WalkJob& job, int at, const char* name) {
    int fd = ops_.OpenAt(at, name, kListFlags);
    if (fd == -EACCES) {
        job.readable = false;
        fd = ops_.OpenAt(at, name, kEnterFlags);
    }
    if (fd < 0) {
        ThrowInOut(fd);
    }
    job.fd = UniqueFd(fd);
}

// The path below the root of a subdirectory of levels_[k], for another process to find it by.
std::string ParallelWorker::PathBelowRoot(std::size_t k, const Subdirectory& subdirectory) const {
    std::string path = jobPath_;
    const auto add = [&](std::size_t name) {
        if (!path.empty()) {
            path += '/';
        }
        path += names_.data() + name;
    };
    for (std::size_t i = 1; i <= k; ++i) {
        add(levels_[i].name);
    }
    add(subdirectory.name);
    return path;
}

// The positions of a subdirectory of levels_[k], for a walk that keeps going.
ListingPositions ParallelWorker::PositionsBelow(std::size_t k,
                                                const Subdirectory& subdirectory) const {
    ListingPositions positions = jobPositions_;
    for (std::size_t i = 1; i <= k; ++i) {
        positions.push_back(levels_[i].position);
    }
    positions.push_back(subdirectory.position);
    return positions;
}

// A subdirectory of levels_[k] that cannot be entered: left out when the walk keeps going,
// otherwise the scan's error, as it is when the walk itself runs short.
void ParallelWorker::LeaveOut(long negativeErrno, std::size_t k, const Subdirectory& subdirectory) {
    if (!state_.KeepsGoing() || RunsShort(negativeErrno)) {
        ThrowInOut(negativeErrno);
    }
    leftOut_.push_back(
        LeftOutDirectory{PositionsBelow(k, subdirectory),
                         EInOutError(static_cast<int>(-negativeErrno),
                                     FullPath(state_.Root(), PathBelowRoot(k, subdirectory)))});
    Refuse(levels_[k].recordId, subdirectory.position, EntryMark::Unreadable);
}

// The directory of the job just taken cannot be entered. The root's failures end the scan, as
// they do on one thread.
void ParallelWorker::LeaveOutJob(long negativeErrno) {
    if (!state_.KeepsGoing() || jobPositions_.empty() || RunsShort(negativeErrno)) {
        ThrowInOut(negativeErrno);
    }
    leftOut_.push_back(LeftOutDirectory{
        jobPositions_,
        EInOutError(static_cast<int>(-negativeErrno), FullPath(state_.Root(), jobPath_))});
    Refuse(jobRecordParent_, jobRecordPosition_, EntryMark::Unreadable);
}

// Tells the ordered stage, in a walk that has one, why a directory was not entered.
void ParallelWorker::Refuse(std::uint64_t recordParent, std::uint32_t position, EntryMark mark) {
    if (ordered_ != nullptr) {
        DirectoryRecord record;
        record.parent = recordParent;
        record.position = position;
        record.mark = mark;
        ordered_->Submit(std::move(record));
    }
}

// Whether a directory is to be counted but not entered under the one-file-system rule.
bool ParallelWorker::OnOtherFileSystem(const DirectoryIdentity& identity) const {
    return rule_.oneFileSystem && identity.device != state_.RootDevice();
}

// Enters a subdirectory of the deepest level: counted already, walked now unless it loops back
// or holds a pseudo file system. It cannot be entered when the one-thread walk could not enter
// it: when it cannot be opened, its file system cannot be told, its listing cannot be read, or
// it may not be searched.
void ParallelWorker::Enter(const Subdirectory subdirectory) {
    const std::size_t parent = levels_.size() - 1;
    if (onPath_.contains(subdirectory.identity)) {
        // the same directory as one being walked: a bind mount loops back
        Refuse(levels_[parent].recordId, subdirectory.position, EntryMark::Loop);
        return;
    }
    bool readable = true;
    const int opened = OpenBelow(parent, names_.data() + subdirectory.name, readable);
    if (opened < 0) {
        LeaveOut(opened, parent, subdirectory);
        return;
    }
    UniqueFd fd(opened);
    if (const int outside = StaysOutside(fd.Get(), subdirectory.identity, levels_[parent].identity);
        outside != 0) {
        if (outside < 0) {
            LeaveOut(outside, parent, subdirectory);
        } else {
            Refuse(levels_[parent].recordId, subdirectory.position, EntryMark::PseudoFileSystem);
        }
        return;
    }
    if (OnOtherFileSystem(subdirectory.identity)) {
        Refuse(levels_[parent].recordId, subdirectory.position, EntryMark::OtherFileSystem);
        return;
    }
    if (levels_[parent].next == levels_[parent].end) {
        ReleaseDescriptor(levels_[parent]);  // nothing left to open below it
    }
    if (const int result =
            PushLevel(std::move(fd), subdirectory.identity, readable, subdirectory.name,
                      subdirectory.position, levels_[parent].recordId, subdirectory.position);
        result < 0) {
        LeaveOut(result, parent, subdirectory);
    }
}

// Opens a subdirectory of levels_[parent] for listing, or only to go on from when it may not
// be read: the descriptor, or -errno. When descriptors run out it gives up the oldest this
// worker holds and tries again.
int ParallelWorker::OpenBelow(std::size_t parent, const char* name, bool& readable) {
    readable = true;
    int flags = kListFlags;
    for (;;) {
        const int fd = ops_.OpenAt(levels_[parent].fd.Get(), name, flags);
        if (fd == -EACCES && flags == kListFlags) {
            readable = false;
            flags = kEnterFlags;
            continue;
        }
        if ((fd == -EMFILE || fd == -ENFILE) && GiveUpOldestDescriptor(parent)) {
            continue;
        }
        return fd;
    }
}

// 1 when the subdirectory open as `fd` holds a pseudo file system, counted but not entered; 0
// when it is walked; -errno when its file system cannot be told.
int ParallelWorker::StaysOutside(int fd, const DirectoryIdentity& directory,
                                 const DirectoryIdentity& parent) {
    // Only a mount point can start another file system; the device number tells one for free.
    if (directory.device == parent.device) {
        return 0;
    }
    struct statfs fileSystem {};
    if (const int result = ops_.StatFileSystem(fd, &fileSystem); result < 0) {
        return result;
    }
    return IsPseudoFileSystem(static_cast<long>(fileSystem.f_type)) ? 1 : 0;
}

// Pushes a level for a directory just opened: lists it and status-calls its entries when it
// is readable, and makes sure it may be searched, which entering it would have needed: a status
// call of one of its entries proves it, and when there was none to make, one of "." in it asks
// the same question. Returns 0, or the -errno of what keeps it out (a listing cut short, no
// search permission), with nothing of it counted or kept. In a walk that orders its entries, its
// record goes to the ordered stage once it is listed, and its subdirectories are entered in
// their listing's order, so that a walk of a whole subtree comes in the order it is emitted.
int ParallelWorker::PushLevel(UniqueFd fd, DirectoryIdentity identity, bool readable,
                              std::size_t name, std::uint32_t position, std::uint64_t recordParent,
                              std::uint32_t recordPosition) {
    const std::size_t begin = subdirectories_.size();
    const std::size_t namesBegin = names_.size();
    const WorkerCounts before = counts_;
    std::uint64_t recordId = 0;
    if (ordered_ != nullptr) {
        recordId = ordered_->NewId();
        record_.Begin(recordParent, recordPosition, recordId, readable);
        listingDevice_ = identity.device;
    }
    bool searched = false;
    long result = readable ? List(fd.Get(), searched) : 0;
    if (result == 0 && !searched) {
        struct stat status {};
        result = ops_.StatAt(fd.Get(), ".", &status);
    }
    if (result < 0) {
        if (reportProgress_) {
            state_.AddProgress(before.items - counts_.items, before.totalSize - counts_.totalSize);
        }
        counts_ = before;
        subdirectories_.resize(begin);
        names_.resize(namesBegin);
        return static_cast<int>(result);
    }
    // A listing a stopped walk cut short is never emitted.
    if (ordered_ != nullptr && !state_.Stopped()) {
        std::sort(
            subdirectories_.begin() + static_cast<std::ptrdiff_t>(begin), subdirectories_.end(),
            [](const Subdirectory& a, const Subdirectory& b) { return a.position < b.position; });
        record_.entries = ordered_->Submit(std::move(record_));
    }
    levels_.push_back(Level{std::move(fd), identity, begin, begin, subdirectories_.size(),
                            namesBegin, nullptr, name, position, recordId});
    onPath_.insert(identity);
    if (!state_.HoldLevel()) {
        GiveUpOldestDescriptor(levels_.size() - 1);
    }
    return 0;
}

// Reads the whole listing of `fd`, counting every entry the counting rule counts; subdirectories
// are kept to enter afterwards, and `searched` tells whether any entry was status-called.
// Returns 0, or the -errno of a listing cut short (which must not pass for a complete one) or of
// a directory that may not be searched. An entry whose status cannot be had in a directory that
// may be searched is the scan's error, as it is on one thread.
long ParallelWorker::List(int fd, bool& searched) {
    if (buffer_.empty()) {
        buffer_.resize(kListingBufferSize);
    }
    std::uint32_t position = 0;
    for (;;) {
        const long bytes = ops_.ReadEntries(fd, buffer_.data(), buffer_.size());
        if (bytes <= 0) {
            return bytes;
        }
        const WorkerCounts before = counts_;
        if (plainListing_) {
            CountedEntries(buffer_.data(), static_cast<std::size_t>(bytes), listed_);
        } else {
            ListedEntries(buffer_.data(), static_cast<std::size_t>(bytes), rule_.allNames,
                          ordered_ != nullptr, listed_);
        }
        const std::uint32_t first = position;
        for (ListedEntry& entry : listed_) {
            entry.position = position++;
        }
        if (ordered_ != nullptr) {
            recordedAt_.assign(listed_.size(), kNotRecorded);
            recorded_.clear();
            recorded_.reserve(listed_.size());  // so that `recorded` below stays where it is
            summarizedBelow_ = ordered_->SummarizedBelow();
        }
        // In the order of their inodes, which on most file systems is the order of the inode
        // table on disk and of the inodes in memory: fewer blocks to read, fewer cache misses.
        std::sort(listed_.begin(), listed_.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.inode < b.inode; });
        long denied = 0;
        for (const ListedEntry& entry : listed_) {
            RecordedEntry* recorded = nullptr;
            if (ordered_ != nullptr) {
                recorded = &recorded_.emplace_back();
            }
            int result = 0;
            if (!entry.counted) {
                const EntryKind kind = KindOfListed(entry.type);
                if (summarizedBelow_ == EntrySink::kEveryEntry || kind == EntryKind::Directory) {
                    *recorded = RecordedEntry{entry.name, kind, false};
                }
            } else {
                searched = true;
                result = Count(fd, entry, recorded);
            }
            if (recorded != nullptr) {
                if (recorded->name.data() == nullptr) {  // gone, or summarized
                    recorded_.pop_back();
                } else {
                    recordedAt_[entry.position - first] =
                        static_cast<std::uint32_t>(recorded_.size() - 1);
                }
            }
            if (result < 0) {
                struct stat status {};
                denied = ops_.StatAt(fd, ".", &status);
                if (denied == 0) {
                    ThrowInOut(result);
                }
                break;
            }
        }
        if (ordered_ != nullptr && denied == 0) {
            // What this part adds, taken at once; twice that where more parts came before.
            std::size_t adds = 0;
            for (const RecordedEntry& entry : recorded_) {
                adds += DirectoryRecord::EncodedSize(entry);
            }
            RecordBytes& entries = record_.entries;
            if (entries.size() + adds > entries.capacity()) {
                entries.reserve(entries.empty()
                                    ? adds
                                    : std::max(entries.size() + adds, entries.capacity() * 2));
            }
            for (const std::uint32_t at : recordedAt_) {  // in listing order
                if (at != kNotRecorded) {
                    record_.Append(recorded_[at]);
                }
            }
        }
        if (reportProgress_) {
            state_.AddProgress(counts_.items - before.items, counts_.totalSize - before.totalSize);
        }
        if (denied < 0 || state_.Stopped()) {
            return denied;
        }
    }
}

// Counts an entry of `fd`, and records it in `recorded` when given: 0, or the -errno of its
// status call.
int ParallelWorker::Count(int fd, const ListedEntry& entry, RecordedEntry* recorded) {
    struct stat status {};
    const int result = ops_.StatAt(fd, entry.name, &status);
    if (result == -ENOENT) {
        return 0;  // removed since it was listed: as if listed a moment later
    }
    if (result < 0) {
        return result;
    }
    if (!state_.LeftOut().empty() && IsLeftOut(state_.LeftOut(), status)) {
        return 0;  // as if it were not there
    }
    const bool isDirectory = S_ISDIR(status.st_mode);
    const std::int64_t allocated = std::int64_t{status.st_blocks} * 512;
    if (!rule_.diskUsage) {
        counts_.Count(status.st_size, isDirectory);
    } else if (isDirectory || status.st_nlink <= 1 ||
               state_.CountsLink(status.st_dev, status.st_ino,
                                 static_cast<std::uint32_t>(status.st_nlink), allocated)) {
        counts_.Count(allocated, isDirectory);
    } else {
        // A later link, or one whose owner counts the bytes: a file, its bytes counted once.
        counts_.Count(0, false);
    }
    if (recorded != nullptr && !isDirectory && summarizedBelow_ != EntrySink::kEveryEntry &&
        status.st_dev == listingDevice_ && (!rule_.diskUsage || status.st_nlink <= 1) &&
        (rule_.diskUsage ? allocated : std::int64_t{status.st_size}) < summarizedBelow_) {
        FilesSummary& files = record_.files;
        ++files.files;
        files.apparentSize += status.st_size;
        files.allocatedSize += allocated;
    } else if (recorded != nullptr) {
        *recorded = RecordedEntry{entry.name,
                                  isDirectory               ? EntryKind::Directory
                                  : S_ISREG(status.st_mode) ? EntryKind::File
                                                            : EntryKind::Other,
                                  true,
                                  isDirectory,
                                  entry.position,
                                  status.st_size,
                                  allocated,
                                  state_.RecordedDevice(status.st_dev),
                                  status.st_ino,
                                  static_cast<std::uint32_t>(status.st_nlink)};
    }
    if (!isDirectory) {
        return 0;
    }
    subdirectories_.push_back(
        Subdirectory{names_.size(), {status.st_dev, status.st_ino}, entry.position});
    names_.insert(names_.end(), entry.name, entry.name + std::strlen(entry.name) + 1);
    return 0;
}

// Pops the deepest level. A level with nothing left to enter needs no descriptor, so the
// levels above may hold none: the descriptor of the deepest one left is carried up until a
// level that still has subdirectories to enter, and that level is re-opened from it.
void ParallelWorker::Leave() {
    Level& top = levels_.back();
    onPath_.erase(top.identity);
    if (top.fd.Valid()) {
        DropCarried();
        carried_ = std::move(top.fd);
        carriedFrom_ = levels_.size() - 1;
    }
    names_.resize(top.namesBegin);
    subdirectories_.resize(top.begin);
    levels_.pop_back();
    firstHeld_ = std::min(firstHeld_, levels_.size());
    handOverFrom_ = std::min(handOverFrom_, levels_.size());
    if (levels_.empty() || levels_.back().fd.Valid()) {
        DropCarried();
    } else if (levels_.back().next < levels_.back().end) {
        Reopen(levels_.back());
    }
}

// Goes up from the carried descriptor through ".." to `level`, and makes sure it is the
// directory left, not whatever stands at that place now.
void ParallelWorker::Reopen(Level& level) {
    constexpr std::size_t kMostPerCall = 1000;  // "../" each, well inside PATH_MAX
    std::size_t steps = carriedFrom_ - (levels_.size() - 1);
    UniqueFd fd = std::move(carried_);
    std::string up;
    while (steps > 0) {
        const std::size_t now = std::min(steps, kMostPerCall);
        up.clear();
        for (std::size_t i = 0; i < now; ++i) {
            up += i == 0 ? ".." : "/..";
        }
        const int above = ops_.OpenAt(fd.Get(), up.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (above < 0) {
            state_.ReleaseLevel();
            ThrowInOut(above);
        }
        fd = UniqueFd(above);
        steps -= now;
    }
    struct stat status {};
    const int result = ops_.Stat(fd.Get(), &status);
    if (result < 0 || DirectoryIdentity{status.st_dev, status.st_ino} != level.identity) {
        state_.ReleaseLevel();
        throw EInOutError(result < 0 ? -result : ENOENT);
    }
    level.fd = std::move(fd);  // counted in the allowance as the carried one was
    firstHeld_ = std::min(firstHeld_, levels_.size() - 1);
}

void ParallelWorker::DropCarried() {
    if (carried_.Valid()) {
        carried_.Reset();
        state_.ReleaseLevel();
    }
}

void ParallelWorker::ReleaseDescriptor(Level& level) {
    if (level.fd.Valid()) {
        level.fd.Reset();
        state_.ReleaseLevel();
    }
}

// Gives up the descriptor of the oldest level that holds one, never that of `keep` or a
// deeper one. Returns false when there is none.
bool ParallelWorker::GiveUpOldestDescriptor(std::size_t keep) {
    while (firstHeld_ < keep && !levels_[firstHeld_].fd.Valid()) {
        ++firstHeld_;
    }
    if (firstHeld_ >= keep) {
        return false;
    }
    levels_[firstHeld_].fd.Reset();
    state_.ReleaseLevel();
    ++firstHeld_;
    return true;
}

// While the queue runs low, hands over the directories of the shallowest levels still to be
// entered: the largest pieces of work this worker has. The deepest level keeps one for itself,
// so that a chain is never passed from worker to worker.
void ParallelWorker::HandOver() {
    if (!state_.WantsWork()) {
        return;
    }
    for (std::size_t k = std::max(handOverFrom_, firstHeld_); k < levels_.size(); ++k) {
        if (above_->size() + k + 1 > kDeepestHandedOver) {
            return;
        }
        Level& level = levels_[k];
        const bool deepest = k + 1 == levels_.size();
        while (level.fd.Valid() && level.end - level.next > (deepest ? 1 : 0)) {
            if (!state_.WantsWork() || !HandOverOne(k)) {
                return;
            }
        }
        if (!deepest && level.next == level.end && handOverFrom_ == k) {
            handOverFrom_ = k + 1;  // nothing left to enter here, and there never will be
        }
    }
}

bool ParallelWorker::HandOverOne(std::size_t k) {
    Level& level = levels_[k];
    const Subdirectory& subdirectory = subdirectories_[level.next];
    if (IsOnPathTo(k, subdirectory.identity)) {
        ++level.next;  // a loop: counted, not entered
        Refuse(level.recordId, subdirectory.position, EntryMark::Loop);
        return true;
    }
    if (state_.Shared() && subdirectory.identity.device == level.identity.device) {
        return HandOverUnopened(k);
    }
    bool readable = true;
    int flags = kListFlags;
    int fd;
    while ((fd = ops_.OpenAt(level.fd.Get(), names_.data() + subdirectory.name, flags)) ==
               -EACCES &&
           flags == kListFlags) {
        readable = false;
        flags = kEnterFlags;
    }
    if (fd == -EMFILE || fd == -ENFILE) {
        return false;  // left for this worker to enter when it comes to it
    }
    ++level.next;
    if (fd < 0) {
        LeaveOut(fd, k, subdirectory);
        return true;
    }
    UniqueFd opened(fd);
    if (const int outside = StaysOutside(fd, subdirectory.identity, level.identity); outside != 0) {
        if (outside < 0) {
            LeaveOut(outside, k, subdirectory);
        } else {
            Refuse(level.recordId, subdirectory.position, EntryMark::PseudoFileSystem);
        }
        return true;
    }
    if (OnOtherFileSystem(subdirectory.identity)) {
        Refuse(level.recordId, subdirectory.position, EntryMark::OtherFileSystem);
        return true;
    }
    std::string path =
        state_.Shared() || state_.KeepsGoing() ? PathBelowRoot(k, subdirectory) : std::string();
    ListingPositions positions = state_.KeepsGoing() || ordered_ != nullptr
                                     ? PositionsBelow(k, subdirectory)
                                     : ListingPositions();
    state_.Push(WalkJob{std::move(opened), subdirectory.identity, readable, PathForJobs(k),
                        std::move(path), std::move(positions), level.recordId,
                        subdirectory.position, nullptr});
    return true;
}

// Hands over a subdirectory of levels_[k] with that level's descriptor, for the worker that
// takes it to open, in a walk shared with other processes. It is on the file system of its
// parent, so it holds no pseudo file system; one that starts another file system is opened and
// checked here, as in a walk of one process.
bool ParallelWorker::HandOverUnopened(std::size_t k) {
    Level& level = levels_[k];
    if (!level.fdForJobs) {
        const int fd = fcntl(level.fd.Get(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            return false;  // left for this worker to enter when it comes to it
        }
        level.fdForJobs = std::make_shared<const UniqueFd>(fd);
    }
    const Subdirectory& subdirectory = subdirectories_[level.next++];
    ListingPositions positions =
        ordered_ != nullptr ? PositionsBelow(k, subdirectory) : ListingPositions();
    state_.Push(WalkJob{UniqueFd(), subdirectory.identity, true, PathForJobs(k),
                        PathBelowRoot(k, subdirectory), std::move(positions), level.recordId,
                        subdirectory.position, level.fdForJobs});
    return true;
}

// The loop guard of the directories handed over from levels_[k]: those from the root down to it.
const std::shared_ptr<const DirectoryPath>& ParallelWorker::PathForJobs(std::size_t k) {
    Level& level = levels_[k];
    if (!level.pathForJobs) {
        auto path = std::make_shared<DirectoryPath>(*above_);
        for (std::size_t i = 0; i <= k; ++i) {
            path->push_back(levels_[i].identity);
        }
        level.pathForJobs = std::move(path);
    }
    return level.pathForJobs;
}

// Whether `identity` is one of the directories from the root down to levels_[k].
bool ParallelWorker::IsOnPathTo(std::size_t k, const DirectoryIdentity& identity) const {
    for (std::size_t i = 0; i <= k; ++i) {
        if (levels_[i].identity == identity) {
            return true;
        }
    }
    return std::find(above_->begin(), above_->end(), identity) != above_->end();
}

// Drops whatever an ended or failed job left on the stack.
void ParallelWorker::Unwind() {
    for (const Level& level : levels_) {
        if (level.fd.Valid()) {
            state_.ReleaseLevel();
        }
    }
    levels_.clear();
    subdirectories_.clear();
    names_.clear();
    DropCarried();
    firstHeld_ = 0;
    handOverFrom_ = 0;
}

}  // namespace korvala
