#pragma once

#include <cstdint>

namespace korvala {

// The statistics of one scan. RunScan resets them; the walk adds to them entry by entry, so after a
// failed scan they hold what was counted up to the failure.
struct ScanStatistics {
    // Ordinal of the entry being reported; one more than the number of counted entries afterwards.
    std::int32_t ItemCount = 0;
    std::int32_t FileCount = 0;    // counted entries that are not directories
    std::int32_t FolderCount = 0;  // counted directories below the root
    std::int64_t TotalSize = 0;    // sizes of all counted entries, directories included
    std::int64_t FileBytes = 0;    // sizes of the counted entries that are not directories

    bool operator==(const ScanStatistics&) const = default;
};

// The program's one set of scan statistics, written by the scan and read by whoever shows results.
extern ScanStatistics ScanTotals;

}  // namespace korvala
