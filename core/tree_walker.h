#pragma once

#include <string_view>

#include "platform/directory_tree.h"
#include "scan.h"
#include "scan_texts.h"
#include "scan_totals.h"

namespace korvala {

// Walks the current directory of `tree` and everything below it, depth first and pre-order,
// adding every counted entry to `totals` and reporting it to `progress`: the one walk, whatever
// the system below the tree.
//
// The walk keeps no stack of its own beyond a depth count: the tree holds a listing for every
// level on the current path, so depth is bounded by the tree's memory only.
class TreeWalker {
public:
    // Given `skipped`, a directory the tree cannot enter is added to it, counted and left out.
    TreeWalker(std::string_view root, const ProgressSink& progress, const Separators& separators,
               ScanStatistics& totals, DirectoryTree& tree, SkippedDirectories* skipped = nullptr);
    TreeWalker(const TreeWalker&) = delete;
    TreeWalker& operator=(const TreeWalker&) = delete;

    // Leaves the current directory where it began when it returns normally; throws EInOutError or
    // EIntOverflow otherwise, with `totals` holding what was counted so far.
    void Walk();

private:
    // Counts and reports one entry; returns whether it is a directory to enter.
    bool Count(const DirectoryEntry& entry);
    // Enters the directory just counted: whether the walk goes down into it.
    bool Enter(const DirectoryEntry& entry);

    ProgressLineBuilder progressLine_;
    const ProgressSink& progress_;
    ScanStatistics& totals_;
    DirectoryTree& tree_;
    SkippedDirectories* skipped_;
};

}  // namespace korvala
