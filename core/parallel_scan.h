#pragma once

#include <chrono>
#include <string>

#include "scan.h"

namespace korvala {

// RunScanOfCurrentDirectory with the walk spread over `workers` threads (at least 2), on the
// system's own parallel walk: walks the current directory, named `root` as CurrentDirectory()
// read it; resets ScanTotals and gives the same figures, and the same last progress line, as the
// one-thread walk, with a line of the running figures at most every `progressInterval` in
// between, always on the calling thread. Leaves the current directory as it was. Each system
// has its own; RunScan with ScanOptions is the entry that chooses it.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers,
                     std::chrono::milliseconds progressInterval);

// The number of online processors, for a job count of 0; at least 1.
unsigned OnlineProcessors();

}  // namespace korvala
