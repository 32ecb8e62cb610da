#include "core/parallel_scan.h"

#include <windows.h>

#include "parallel_tree_walker.h"

namespace korvala {

void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers,
                     std::chrono::milliseconds progressInterval) {
    RunParallelScan(root, workers, progress, separators, SystemFileCalls(), progressInterval);
}

unsigned OnlineProcessors() {
    const DWORD online = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace korvala
