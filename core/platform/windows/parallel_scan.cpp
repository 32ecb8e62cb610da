#include "core/parallel_scan.h"

namespace korvala {

// The parallel walk rests on directory descriptors that Windows does not have; the one-thread
// walk gives the same figures.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned /*jobs*/) {
    RunScan(root, progress, separators);
}

}  // namespace korvala
