#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>

#include "errors.h"
#include "ordered_entries.h"
#include "scan.h"
#include "scan_texts.h"

namespace korvala {

// The calling thread's side of a parallel walk while its workers walk: the progress lines it
// offers, and the entries of a walk that orders them, passed on as they come.
//
// `Walk` is the walk as the calling thread sees it: Stopped(), whether it failed;
// ProgressItems() and ProgressSize(), the running figures; and WaitForEnd(interval), true once
// the walk has ended, waiting at most `interval` (a walk whose threads could not begin walks on
// the calling thread there, and gives false).

// Offers a line with the running figures whenever they moved; keeps the last line offered.
class WalkProgress {
public:
    WalkProgress(const ProgressSink& progress, ProgressLineBuilder& lines)
        : progress_(progress), lines_(lines) {}

    template <typename Walk>
    void Show(const Walk& walk) {
        const std::int64_t items = walk.ProgressItems();
        if (progress_ && items != shown_ && items > 0) {
            shown_ = items;
            const std::int64_t ordinal = std::min<std::int64_t>(items, INT32_MAX);
            shownLine_ = lines_.Build(static_cast<std::int32_t>(ordinal), walk.ProgressSize());
            progress_(shownLine_);
        }
    }

    const std::string& ShownLine() const { return shownLine_; }

private:
    const ProgressSink& progress_;
    ProgressLineBuilder& lines_;
    std::int64_t shown_ = 0;
    std::string shownLine_;
};

// Offers the running figures every `interval` until the walk ends.
template <typename Walk>
void ShowProgressUntilTheEnd(Walk& walk, std::chrono::milliseconds interval,
                             WalkProgress& progress) {
    while (!walk.WaitForEnd(interval)) {
        progress.Show(walk);
    }
}

// The same, passing the entries to the stage's sink in order as they come, until every one has
// been passed on or the walk stopped. Throws EInOutError(EIO) when the walk ended without a
// record the stage waits for.
template <typename Walk>
void EmitUntilTheEnd(Walk& walk, OrderedEntries& ordered, std::chrono::milliseconds interval,
                     WalkProgress& progress) {
    bool emitted = false;
    for (;;) {
        if (!emitted) {
            // Also without progress lines, to look at the walk's state now and then.
            emitted = ordered.Emit(std::chrono::steady_clock::now() + interval);
        }
        if (walk.Stopped()) {
            return;
        }
        if (walk.WaitForEnd(emitted ? interval : std::chrono::milliseconds(0))) {
            if (walk.Stopped() || emitted) {
                return;
            }
            // Every record has come: what is not there never will.
            ordered.Stop();
            if (!ordered.Emit(std::chrono::steady_clock::time_point::max())) {
                throw EInOutError(EIO);
            }
            return;
        }
        progress.Show(walk);
    }
}

}  // namespace korvala
