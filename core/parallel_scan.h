#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "scan.h"
#include "work_exchange.h"

namespace korvala {

// RunScanOfCurrentDirectory with the walk spread over `workers` threads (at least 2), on the
// system's own parallel walk: walks the current directory, named `root` as its caller named
// it; resets ScanTotals and gives the same figures, and the same last progress line, as the
// one-thread walk, with a line of the running figures at most every `options.progressInterval`
// in between, always on the calling thread; counts as `options.counting` says and, given
// `options.entries`, feeds it every entry in the one-thread walk's order (`options.jobs` is not
// looked at). Leaves the current directory as it was. Each system has its own; RunScan with
// ScanOptions is the entry that chooses it.
//
// Given `skipped`, the walk keeps going, as the one-thread walk given it does: the directories it
// could not enter are added there, in that walk's order, when it returns.
void RunParallelScan(const std::string& root, const ProgressSink& progress,
                     const Separators& separators, unsigned workers, const ScanOptions& options,
                     SkippedDirectories* skipped = nullptr);

// One process's part of a scan shared with other processes through `exchange` (work_exchange.h):
// resets ScanTotals and walks on `workers` threads, beginning at `root` when `fromRoot` (in one
// process of them), otherwise with the directories the exchange gives; ScanTotals then hold what
// this process counted. Throws the first error met here, or what the exchange throws when the
// walk is stopped elsewhere. Linux only.
void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot,
                   WorkExchange& exchange);

// How a shared scan orders its entries: the process given `entries` (origin 0) feeds it every
// entry of the whole walk in the one-thread walk's order, as RunParallelScan does, counting as
// `counting` says and passing over `leftOut`; every other process (origin, from 1, its own)
// sends it the records of what it lists. ScanTotals hold what each process counted, which under
// the disk-usage rule counts a file's links once in each process: the whole walk's figures are
// those of the stream (core/stream_figures.h).
struct SharedOrder {
    CountingRule counting{};
    EntrySink* entries = nullptr;
    std::vector<LeftOutFile> leftOut;
    std::uint32_t origin = 0;
};
void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot, WorkExchange& exchange,
                   const SharedOrder& order);

// How a shared scan counts without an order: as `counting` says, each process's ScanTotals its
// own part of the whole walk's figures, to be added up. Under the disk-usage rule a file of
// several links is counted as a file by the process that meets the link, and its bytes once, by
// the process that owns it (core/routed_links.h), `process` of `processes`, through the
// exchange's TakeLinks and ReceiveLinks.
struct SharedCounting {
    CountingRule counting{};
    std::uint32_t process = 0;
    std::uint32_t processes = 1;
};
void RunSharedScan(const std::string& root, unsigned workers, bool fromRoot, WorkExchange& exchange,
                   const SharedCounting& counting);

// The number of online processors, for a job count of 0; at least 1.
unsigned OnlineProcessors();

}  // namespace korvala
