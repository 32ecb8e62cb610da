#pragma once

#include <string>

#include "scan.h"

namespace korvala {

// RunScan with the walk spread over `jobs` threads; 0 means one per online processor. With one
// job it is RunScan itself. With more, the walk runs on the system's own parallel walk where there
// is one, giving the same figures and the same last progress line as RunScan, with progress lines
// at intervals rather than one per entry, and the current directory left as it was; elsewhere
// (Windows) it is RunScan on one thread.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned jobs);

}  // namespace korvala
