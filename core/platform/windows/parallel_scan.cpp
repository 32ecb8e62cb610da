#include "core/parallel_scan.h"

#include <windows.h>

namespace korvala {

// The parallel walk rests on directory descriptors that Windows does not have; the one-thread
// walk gives the same figures.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned /*workers*/,
                     std::chrono::milliseconds /*progressInterval*/) {
    RunScan(root, progress, separators);
}

unsigned OnlineProcessors() {
    const DWORD online = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace korvala
