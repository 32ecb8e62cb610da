/*
 * Walks directory trees depth first without recursion, one queue job at a time. List enters and
 * counts a directory and stacks a level for the subdirectories to enter; Walk goes into the next
 * of them, or calls Leave when none remain. path_, subdirectories_ and names_ grow and shrink with
 * levels_, and HandOver moves names from that stack to the queue when it wants work.
 */
#include "parallel_worker.h"

#include <cwchar>
#include <exception>
#include <utility>

#include "core/errors.h"
#include "listing.h"
#include "long_path.h"

namespace korvala {

namespace {

// How many listed entries a worker goes between looking whether the walk was stopped and
// offering its figures to the progress line: a long directory is no silence.
constexpr unsigned kEntriesBetweenReports = 1024;

}  // namespace

// No exception may leave this method, as one escaping a thread's function would end the process.
void ParallelWorker::Run() {
    try {
        DirectoryJob job;
        while (queue_.Take(job)) {
            Walk(std::move(job));
        }
    } catch (...) {
        queue_.Fail(std::current_exception());
    }
}

void ParallelWorker::Failed(DWORD error) const {
    throw EInOutError(static_cast<int>(error));
}

void ParallelWorker::Walk(DirectoryJob job) {
    path_ = std::move(job);
    levels_.clear();
    subdirectories_.clear();
    names_.clear();
    handOverFrom_ = 0;
    List(0);
    while (!levels_.empty() && !queue_.Stopped()) {
        if (levels_.back().next == levels_.back().end) {
            Leave();
            continue;
        }
        HandOver();
        Level& top = levels_.back();
        if (top.next < top.end) {
            const std::size_t parentPathLength = path_.size();
            // The name is taken before List runs, whose push_back may move the levels and leave
            // `top` dangling.
            AppendName(path_, names_.data() + subdirectories_[top.next++]);
            List(parentPathLength);
        }
    }
}

void ParallelWorker::List(std::size_t parentPathLength) {
    if (const DWORD error = OpenToEnter(calls_, path_.c_str()); error != ERROR_SUCCESS) {
        Failed(error);
    }
    pattern_ = path_;
    AppendName(pattern_, L"*.*");
    // Local to List, so the listing is closed before any subdirectory is entered, however deep the
    // walk goes.
    FindHandle find;
    if (const DWORD error = BeginListing(calls_, pattern_.c_str(), data_, find);
        error != ERROR_SUCCESS) {
        Failed(error);
    }
    const std::size_t first = subdirectories_.size();
    const Level level{path_.size(), parentPathLength, first, first, first, names_.size()};
    // A directory that counts as empty leaves `find` invalid: nothing is counted, but its level is
    // still pushed, so that Leave restores path_.
    for (unsigned listed = 1; find.Valid(); ++listed) {
        if (IsCountedEntry(data_)) {
            Count(data_);
        }
        if (listed % kEntriesBetweenReports == 0) {
            ReportProgress();
            if (queue_.Stopped()) {
                return;
            }
        }
        if (const DWORD error = NextListed(calls_, find, data_); error == ERROR_NO_MORE_FILES) {
            break;
        } else if (error != ERROR_SUCCESS) {
            Failed(error);
        }
    }
    levels_.push_back(level);
    levels_.back().end = subdirectories_.size();
    ReportProgress();
}

void ParallelWorker::Count(const WIN32_FIND_DATAW& data) {
    const bool isDirectory = IsDirectoryEntry(data);
    counts_.Count(EntrySize(data), isDirectory);
    if (isDirectory && !IsCountedButNotEntered(EntryIdentityOf(data))) {
        // The offset is taken before the name is added: "ab" and then "c" into an empty names_
        // give offsets 0 and 3 and a size of 5.
        subdirectories_.push_back(names_.size());
        names_.insert(names_.end(), data.cFileName,
                      data.cFileName + std::wcslen(data.cFileName) + 1);
    }
}

// The innermost level's names and offsets are the last in their vectors, so cutting to the old
// sizes drops just them. The level is popped after that because `top` refers to it.
void ParallelWorker::Leave() {
    const Level& top = levels_.back();
    path_.resize(top.parentPathLength);
    names_.resize(top.namesBegin);
    subdirectories_.resize(top.begin);
    levels_.pop_back();
    // With handOverFrom_ at 2 and one level left it goes back to 1; otherwise the next level,
    // pushed at index 1, would be skipped.
    if (handOverFrom_ > levels_.size()) {
        handOverFrom_ = levels_.size();
    }
}

void ParallelWorker::HandOver() {
    if (!queue_.WantsWork()) {
        return;
    }
    for (std::size_t k = handOverFrom_; k < levels_.size(); ++k) {
        Level& level = levels_[k];
        // The innermost level keeps one for this worker, so that a chain is never passed from
        // worker to worker.
        const bool innermost = k + 1 == levels_.size();
        // With 4 left, an outer level gives up 4 and the innermost 3, unless the queue has enough
        // sooner.
        while (level.end - level.next > (innermost ? 1 : 0)) {
            if (!queue_.WantsWork()) {
                return;
            }
            DirectoryJob job = path_.substr(0, level.pathLength);
            AppendName(job, names_.data() + subdirectories_[level.next++]);
            queue_.Push(std::move(job));
        }
        if (!innermost && level.next == level.end && handOverFrom_ == k) {
            handOverFrom_ = k + 1;  // nothing left to enter here, and there never will be
        }
    }
}

// Adds only the growth since the last report: after one at 1024 items, a report at 1500 adds 476.
void ParallelWorker::ReportProgress() {
    if (reportProgress_) {
        queue_.AddProgress(counts_.items - reported_.items,
                           counts_.totalSize - reported_.totalSize);
        reported_ = counts_;
    }
}

}  // namespace korvala
