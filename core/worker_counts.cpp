/*
 * Adds one worker's sums to the scan's totals field by field, so a throw leaves the earlier fields
 * already raised.
 */
#include "core/worker_counts.h"

#include <cstdint>

#include "core/checked_math.h"

namespace korvala {

void AddCounts(ScanStatistics& totals, const WorkerCounts& counts) {
    const auto add32 = [](std::int32_t& field, std::int64_t value) {
        // Summed in 64 bits to check before narrowing: 2147483647 plus 1 throws and leaves the
        // field unchanged.
        std::int64_t sum = field;
        CheckedAdd(sum, value);
        if (sum > INT32_MAX) {
            throw EIntOverflow();
        }
        field = static_cast<std::int32_t>(sum);
    };
    add32(totals.ItemCount, counts.items);
    add32(totals.FileCount, counts.files);
    add32(totals.FolderCount, counts.folders);
    CheckedAdd(totals.TotalSize, counts.totalSize);
    CheckedAdd(totals.FileBytes, counts.fileBytes);
}

}  // namespace korvala
