#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_entries.h"
#include "core/platform/linux/directory_ops.h"
#include "core/platform/linux/walk_state.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "core/work_exchange.h"

namespace korvala {

class ForwardedRecords;
class ParallelWorker;
class WalkState;
struct WalkJob;

// Walks the tree below `root` on several threads and adds what it counts to `totals`: the same
// entries, sizes and figures as TreeWalker under the same rules (the counting rule, status calls
// that do not follow links, loops and pseudo file systems counted but not entered, unreadable
// directories empty, entries gone before their status call left out), and, given an entry sink,
// the same calls of it in the same order (Count).
//
// No thread changes the current directory: every directory is opened relative to its parent's
// descriptor and its entries are status-called relative to it. Each worker walks depth first on a
// stack of its own and hands the shallowest directories it has yet to enter to a small shared
// queue while that queue runs low, so an idle worker takes over the largest piece of work at hand.
// The loop guard of a handed-over directory carries the identities of every directory above it;
// in a walk that keeps going, the directory also carries its path and listing positions.
//
// Entries are counted in no fixed order, so there is no progress line per entry: while the walk
// runs, `progress` receives a line with the number of entries counted so far and their total size
// at most every `progressInterval`, always on the calling thread, and the line of the last entry
// when the walk is complete (the same line as TreeWalker's last). The first error any worker meets
// stops every worker; Walk then throws it, with `totals` holding what the workers had counted.
// A walk that keeps going leaves a directory it cannot enter out instead, where the one-thread
// walk that keeps going leaves it out, and lists them all in that walk's order.
class ParallelTreeWalker {
public:
    static constexpr std::chrono::milliseconds kDefaultProgressInterval{50};

    // `workers` is how many threads walk; fewer are started when the open-file limit cannot give
    // each of them a few descriptors, and when the system gives no more threads, or a thread
    // lacks the memory to begin, the walk goes on with those started, or on the calling thread.
    ParallelTreeWalker(std::string root, unsigned workers, const ProgressSink& progress,
                       const Separators& separators, ScanStatistics& totals, DirectoryOps& ops,
                       std::chrono::milliseconds progressInterval = kDefaultProgressInterval);
    ParallelTreeWalker(const ParallelTreeWalker&) = delete;
    ParallelTreeWalker& operator=(const ParallelTreeWalker&) = delete;

    // Opens the root (following a link, as changing into it would) and walks it. Throws
    // EInOutError or EIntOverflow; an overflow is raised exactly when the one-thread walk would
    // raise it on the same tree, as the sums of all workers are checked against the same ranges.
    void Walk();
    // Walks the current directory instead, never looking `root` up: `root` only names it in the
    // progress lines. Throws as Walk does.
    void WalkCurrentDirectory();

    // The same walk as one process's part of a walk shared through `exchange` with walks in
    // other processes: begins at the root when `fromRoot`, otherwise with what the exchange
    // gives, and ends when the exchange returns. `progress` is not called: the exchange reads
    // the running figures. Throws this walk's first error, or what the exchange threw.
    void WalkShared(WorkExchange& exchange, bool fromRoot);

    // Makes Walk and WalkCurrentDirectory keep going, as TreeWalker does given `skipped`: a
    // directory that cannot be opened, listed or searched is counted as a folder, left out, and
    // added to `skipped` (named under `root`) when the walk is complete, in the order the
    // one-thread walk meets them. What ends the one-thread walk still ends this one, and so do
    // descriptors or memory running out.
    void KeepGoing(SkippedDirectories& skipped) { skipped_ = &skipped; }

    // Makes Walk and WalkCurrentDirectory count as `options.counting` says (names beginning with
    // ".", other file systems, allocated bytes and links counted once), pass over the files of
    // `options.leftOut`, and, given `options.entries`, call it for every entry in the one-thread
    // walk's order, on the calling thread, through an ordered stage (core/ordered_entries.h) that
    // holds at most `heldBudget` bytes of records ahead of their turn. Without them, the walk is
    // as before.
    void Count(const ScanOptions& options, std::size_t heldBudget = OrderedEntries::kHeldBudget) {
        rule_ = options.counting;
        entries_ = options.entries;
        leftOut_ = options.leftOut;
        heldBudget_ = heldBudget;
    }
    // Makes WalkShared, given no entry sink, send the records of what it lists to the process
    // whose walk has one (origin 0), for its ordered stage; `origin` (not 0) tells this
    // process's records from every other's.
    void ForwardRecords(std::uint32_t origin) { forwardFrom_ = origin; }
    // Makes WalkShared, under the disk-usage rule and with neither an entry sink nor records
    // forwarded, count the bytes of a file of several links by the process that owns it
    // (RoutedLinks), this one being `process` of `processes`: its figures then hold the bytes of
    // the files it owns, whichever process met their first link, and every process's figures
    // add up to the whole walk's.
    void RouteLinks(std::uint32_t process, std::uint32_t processes) {
        linkProcess_ = process;
        linkProcesses_ = processes;
    }
    // The most bytes of records the ordered stage held ahead of their turn, in the last walk.
    std::size_t PeakHeld() const { return peakHeld_; }

private:
    WalkJob OpenRoot(const std::string& path, bool forListing = true);
    void WalkFrom(WalkJob rootJob, WorkExchange* exchange = nullptr, bool fromRoot = true);
    void MakeWorkers(WalkState& state, unsigned count, bool reportProgress,
                     std::vector<std::unique_ptr<ParallelWorker>>& workers);
    void RunExchange(WorkExchange& exchange, WalkState& state, OrderedEntries* stage,
                     ForwardedRecords* forwarded);

    std::string root_;
    unsigned workers_;
    std::chrono::milliseconds progressInterval_;
    const ProgressSink& progress_;
    const Separators& separators_;
    ScanStatistics& totals_;
    DirectoryOps& ops_;
    SkippedDirectories* skipped_ = nullptr;
    CountingRule rule_{};
    EntrySink* entries_ = nullptr;
    std::vector<LeftOutFile> leftOut_;
    std::size_t heldBudget_ = OrderedEntries::kHeldBudget;
    std::size_t peakHeld_ = 0;
    std::uint32_t forwardFrom_ = 0;
    std::uint32_t linkProcess_ = 0;
    std::uint32_t linkProcesses_ = 0;  // 0: the links are not routed
    RecordedEntry rootFacts_;          // as OpenRoot found the root
};

// RunScan with the walk spread over `workers` threads (at least 2) on `ops`: resets ScanTotals and
// walks `root` with ParallelTreeWalker, keeping going into `skipped` when given. The current
// directory is left as it was. The portable RunParallelScan of core/parallel_scan.h walks the
// current directory instead, with the system's own operations.
void RunParallelScan(
    const std::string& root, unsigned workers, const ProgressSink& progress,
    const Separators& separators, DirectoryOps& ops,
    std::chrono::milliseconds progressInterval = ParallelTreeWalker::kDefaultProgressInterval,
    SkippedDirectories* skipped = nullptr);

// The same, counting as `options.counting` says and feeding `options.entries` when given, in the
// one-thread walk's order; `options.jobs` is not looked at.
void RunParallelScan(const std::string& root, unsigned workers, const ProgressSink& progress,
                     const Separators& separators, DirectoryOps& ops, const ScanOptions& options,
                     SkippedDirectories* skipped = nullptr);

}  // namespace korvala
