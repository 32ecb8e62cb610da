#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entry_sink.h"
#include "errors.h"
#include "separators.h"

namespace korvala {

// Receives each progress line as the walk makes it. The view is valid only during the call.
using ProgressSink = std::function<void(std::string_view line)>;

class DirectoryTree;

// The directories a scan that keeps going counted but could not enter, in the order the
// one-thread walk meets them, each as the error that kept it out, which names it (Path()).
using SkippedDirectories = std::vector<EInOutError>;

// What a scan counts, beyond the rule every front end keeps by default (names beginning with "."
// neither counted nor entered, apparent sizes, every link of a file counted each time).
struct CountingRule {
    // Names beginning with "." are counted and entered like any other.
    bool allNames = false;
    // A directory on another file system than the root's is counted as a folder, not entered.
    bool oneFileSystem = false;
    // Sizes are allocated bytes, and a file of several hard links counts its bytes once, at its
    // first link in the one-thread walk's order; later links still count as files.
    bool diskUsage = false;

    bool operator==(const CountingRule&) const = default;
};

// A file a scan leaves out altogether, neither counted nor reported, by the system's numbers of
// its file system and its inode: the scan's own output, written inside the tree being scanned.
struct LeftOutFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// How a scan is to run. The figures, the errors and the last progress line are the same for every
// job count; only the progress lines in between differ.
struct ScanOptions {
    // Threads that walk: 1 is the one-thread walk, with a progress line for every entry; 0 means
    // one per online processor.
    unsigned jobs = 1;
    // How often a walk on several threads offers its running count and size, on the calling
    // thread: at least once a display frame for a window, less often for a terminal or a log.
    std::chrono::milliseconds progressInterval{50};
    // Whether a directory that cannot be entered is counted as a folder and left out, the walk
    // going on past it, instead of ending the scan with its error.
    bool keepGoing = false;
    CountingRule counting{};
    // Given, receives every entry in the one-thread walk's order, whatever the job count.
    EntrySink* entries = nullptr;
    // Files the walk passes over as if they were not there.
    std::vector<LeftOutFile> leftOut{};
};

// The options of a plain scan: one thread, the default counting rule, no entry sink.
inline const ScanOptions kDefaultScanOptions{};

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

// The scan every front end runs: RunScan above on one thread; on `options.jobs` threads, enters
// `root` (a full path as CurrentDirectory() gave it after entering it, as a directory list keeps
// it) and scans it as RunScanOfCurrentDirectory does, RunScan above walking again when that fails.
//
// With `options.keepGoing`, returns the directories left out, in the one-thread walk's order
// whatever the job count: the walk on several threads leaves them out as one thread does. Empty
// otherwise.
SkippedDirectories RunScan(const std::string& root, const ProgressSink& progress,
                           const Separators& separators, const ScanOptions& options);

// The threads a scan with `options` walks on: 1 for the one-thread walk, whose progress lines
// come one for every entry; more for a walk whose lines come at most every progress interval.
unsigned WalkThreads(const ScanOptions& options);

// The scan of the current directory, which the caller has entered and named `root` (as
// EnterScanRoot names it, or as CurrentDirectory() read it there): on one thread, or on
// `options.jobs` threads, both walking the directory entered and never looking `root` up again, so
// that what is counted is what was entered and named even when another directory or a link has been
// put at that path since. The progress lines and ScanTotals are as for RunScan above; the current
// directory is root again when the scan returns normally. Workers meet errors in no fixed order, so
// when a walk on several threads fails, the tree is walked again on one thread from the start, and
// what that walk gives (its error and its progress lines, or its figures when the tree has changed
// since) is the scan's. Returns the directories left out, as RunScan with ScanOptions does.
//
// The entry sink of `options` sees every entry once, in the one-thread walk's order, whatever the
// job count: the walk on several threads passes them on in that order; when it fails, the
// one-thread walk passes on only what comes after what the sink had already been given.
//
//   const std::string root = EnterScanRoot(path);  // the one look-up of the path to walk
//   RunScanOfCurrentDirectory(root, sink, separators, ScanOptions{.jobs = 0});
SkippedDirectories RunScanOfCurrentDirectory(const std::string& root, const ProgressSink& progress,
                                             const Separators& separators,
                                             const ScanOptions& options);

// Walks the current directory and everything below it, adding to ScanTotals without resetting
// them. `root` is used for the progress lines only. Leaves the current directory where it began
// when it returns normally.
void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators);

// The same two on a directory tree of the caller's, on one thread: the seam for injecting
// failures. Given `skipped`, a directory the tree cannot enter is added to it and left out
// instead of ending the walk. `options` gives the counting rule, the files left out and the
// entry sink (its jobs and keepGoing are not looked at).
void RunScan(const std::string& root, const ProgressSink& progress, const Separators& separators,
             DirectoryTree& tree, SkippedDirectories* skipped = nullptr,
             const ScanOptions& options = kDefaultScanOptions);
void MakeTree(std::string_view root, const ProgressSink& progress, const Separators& separators,
              DirectoryTree& tree, SkippedDirectories* skipped = nullptr,
              const ScanOptions& options = kDefaultScanOptions);

}  // namespace korvala
