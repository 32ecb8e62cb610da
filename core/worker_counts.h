#pragma once

#include <cstdint>

#include "core/checked_math.h"
#include "core/errors.h"
#include "core/scan_totals.h"

namespace korvala {

// What one worker of a parallel walk has counted, in sums wide enough that only a sum past the
// range of ScanStatistics' own is an overflow: a worker's sums are parts of the whole, so one
// that overflows means the whole does.
struct WorkerCounts {
    std::int64_t items = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    std::int64_t totalSize = 0;
    std::int64_t fileBytes = 0;

    // Counts one entry of `size` bytes; throws EIntOverflow when a sum goes past its range.
    // Inline: the walks call it for every entry.
    void Count(std::int64_t size, bool isDirectory) {
        CheckedAdd(totalSize, size);
        ++items;
        if (isDirectory) {
            ++folders;
        } else {
            CheckedAdd(fileBytes, size);
            ++files;
        }
    }
};

// Adds one worker's figures to the scan's, as the one-thread walk would have counted them:
// ItemCount ends one past the number of entries, and a field that would go past its range throws
// EIntOverflow, exactly when the one-thread walk would on the same tree.
void AddCounts(ScanStatistics& totals, const WorkerCounts& counts);

// Adds what every worker of a failed walk (anything with `Counted()`) had counted to the scan's:
// what fits is kept, and an overflow is passed over, as the walk's own error is the one to report.
template <typename Workers>
void KeepCountsOfFailedWalk(ScanStatistics& totals, const Workers& workers) {
    for (const auto& worker : workers) {
        try {
            AddCounts(totals, worker->Counted());
        } catch (const EIntOverflow&) {
            // what fits is kept
        }
    }
}

}  // namespace korvala
