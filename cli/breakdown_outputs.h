#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/breakdown_options.h"
#include "cli/export_output.h"
#include "cli/output_stream.h"
#include "core/breakdown/depth_lines.h"
#include "core/breakdown/fan_out_sink.h"
#include "core/breakdown/json_export_writer.h"
#include "core/breakdown/largest_entries.h"
#include "core/scan.h"

namespace korvala::cli {

// What a scan asked for a breakdown writes beyond the four lines: the export, the largest entries
// and the depth lines, fed by the walk's entry stream. One for korvala-scan and korvala-scan-mpi
// alike, so that both write the same file and the same lines.
//
//   BreakdownOutputs outputs(commandLine.breakdown);   // before the root is entered: FILE is
//   outputs.Configure(options);                        // taken from where the program started
//   RunScanOfCurrentDirectory(root, progress, separators, options);
//   outputs.Commit();                                  // only once the walk was whole
//   WriteResults(outputs.ResultsOn(output, errors), root, separators);
//   WriteAll(outputs.ResultsOn(output, errors), outputs.Report());
class BreakdownOutputs {
public:
    // Opens the export's file when one is asked for; throws EInOutError when it cannot be made.
    explicit BreakdownOutputs(const BreakdownOptions& options);
    BreakdownOutputs(const BreakdownOutputs&) = delete;
    BreakdownOutputs& operator=(const BreakdownOutputs&) = delete;

    // Whether `options` ask for anything that the plain scan does not do.
    static bool Asked(const BreakdownOptions& options);

    // Gives the scan the counting rule, the entry sink and the export's own file to leave out.
    void Configure(ScanOptions& options);
    // Puts the export's file in FILE's place; its arrays are closed.
    void Commit();
    // Where the four lines and the breakdown's lines go: standard error when the export takes
    // standard output.
    OutputStream& ResultsOn(OutputStream& output, OutputStream& errors) const;
    // The lines of --top and --depth, empty when neither was asked for.
    std::string Report() const;

private:
    CountingRule counting_;
    std::optional<ExportOutput> exported_;
    std::optional<JsonExportWriter> writer_;
    std::optional<LargestEntries> largest_;
    std::optional<DepthLines> depthLines_;
    std::vector<EntrySink*> sinks_;
    std::optional<FanOutSink> fanOut_;
};

}  // namespace korvala::cli
