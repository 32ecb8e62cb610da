#include "core/parallel_scan.h"

#include <windows.h>

#include "parallel_tree_walker.h"

namespace korvala {

// The current directory is walked by its name, `root`: Windows keeps the directory a process is
// in from being removed or renamed meanwhile (the handle it holds does not share deletion), and a
// root too long to be the current directory, which EnterScanRoot names but does not enter, is
// walked by that name all the same.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers, const ScanOptions& options,
                     SkippedDirectories* skipped) {
    RunParallelScan(root, workers, progress, separators, SystemFileCalls(), options, skipped);
}

unsigned OnlineProcessors() {
    const DWORD online = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace korvala
