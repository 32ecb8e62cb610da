#include "scan.h"

#include "errors.h"
#include "platform/directory_ops.h"
#include "scan_totals.h"
#include "tree_walker.h"

namespace korvala {

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryOps& ops) {
    ScanTotals = ScanStatistics{};
    ScanTotals.ItemCount = 1;
    if (const int result = ops.ChangeDirectory(root.c_str()); result < 0) {
        throw EInOutError(-result);
    }
    MakeTree(root, progress, separators, ops);
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryOps& ops) {
    TreeWalker(root, progress, separators, ScanTotals, ops).Walk();
}

void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators) {
    RunScan(root, progress, separators, SystemDirectoryOps());
}

void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators) {
    MakeTree(root, progress, separators, SystemDirectoryOps());
}

}  // namespace korvala
