#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "separators.h"

namespace korvala {

// Receives each progress line as the walk makes it. The view is valid only during the call.
using ProgressSink = std::function<void(std::string_view line)>;

class DirectoryTree;

// Scans the tree below `root`, a full path as the system reports it (CurrentDirectory() after
// entering it). Resets ScanTotals, changes the current directory to root and walks it with
// MakeTree. Returns normally when the whole tree has been walked, and leaves the current directory
// at root; throws EInOutError or EIntOverflow otherwise, with ScanTotals holding the partial
// figures.
//
// For every counted entry (one whose name does not begin with "."), in the order the system lists
// them, depth first and pre-order, `progress` receives ProgressCaption(root, ordinal, total size).
//
//   RunScan("/data", [](std::string_view line) { SetCaption(line); }, separators);
//   // ScanTotals.FolderCount, .FileCount, .FileBytes now describe /data.
void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators);

// Walks the current directory and everything below it, adding to ScanTotals without resetting
// them. `root` is used for the progress lines only. Leaves the current directory where it began
// when it returns normally.
void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators);

// The same two on a directory tree of the caller's: the seam for injecting failures.
void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryTree& tree);
void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryTree& tree);

}  // namespace korvala
