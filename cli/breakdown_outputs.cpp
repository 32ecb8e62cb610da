/*
 * Turns the breakdown options into the sinks a scan feeds, and later into a committed file and
 * report text. The constructor creates only what was asked for and collects pointers to it in
 * sinks_; Configure then hands the scan a single sink. Those pointers lead into this object, so it
 * must outlive the scan.
 */
#include "cli/breakdown_outputs.h"

#include <cstdint>

#include "cli/breakdown_report.h"
#include "cli/export_timestamp.h"

namespace korvala::cli {

BreakdownOutputs::BreakdownOutputs(const BreakdownOptions& options) : counting_(options.counting) {
    const bool diskUsage = options.counting.diskUsage;
    if (options.exportFile) {
        const std::int64_t timestamp = ExportTimestamp();
        exported_.emplace(*options.exportFile);
        // The same metadata from either program, so that both write the same file.
        writer_.emplace(*exported_, ExportMetadata{"korvala-scan", KORVALA_VERSION, timestamp},
                        diskUsage);
        sinks_.push_back(&*writer_);
    }
    if (options.top > 0) {
        sinks_.push_back(&largest_.emplace(options.top, diskUsage));
    }
    if (options.depth) {
        sinks_.push_back(&depthLines_.emplace(*options.depth, diskUsage));
    }
    // Comes last, once sinks_ is complete; a single sink is passed on directly, without a fan-out.
    if (sinks_.size() > 1) {
        fanOut_.emplace(sinks_);
    }
}

bool BreakdownOutputs::Asked(const BreakdownOptions& options) {
    // A changed counting rule alone is enough, even though it creates no sink.
    return options.ReportsEntries() || options.counting != CountingRule{};
}

void BreakdownOutputs::Configure(ScanOptions& options) {
    options.counting = counting_;
    // With no sink, options.entries stays as the caller set it.
    if (!sinks_.empty()) {
        options.entries = fanOut_ ? &*fanOut_ : sinks_.front();
    }
    if (exported_) {
        options.leftOut = exported_->Written();
    }
}

void BreakdownOutputs::Commit() {
    if (exported_) {
        exported_->Commit();
    }
}

OutputStream& BreakdownOutputs::ResultsOn(OutputStream& output, OutputStream& errors) const {
    return exported_ && exported_->IsStandardOutput() ? errors : output;
}

std::string BreakdownOutputs::Report() const {
    return BreakdownReport(largest_ ? &*largest_ : nullptr, depthLines_ ? &*depthLines_ : nullptr);
}

}  // namespace korvala::cli
