/*
 * Gathers the scan's global totals into result lines and hands them to the stream as one text in a
 * single write; a failed write becomes an exception carrying the stream's error number.
 */
#include "cli/written_output.h"

#include "core/errors.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"

namespace korvala::cli {

void WriteAll(OutputStream& stream, const std::string& text) {
    if (!stream.Write(text)) {
        throw EInOutError(stream.Error());
    }
}

void WriteResults(OutputStream& output, const std::string& root, const Separators& separators) {
    const auto& totals = ScanTotals;
    std::string text;
    for (const std::string& line :
         ResultLines(totals.FolderCount, totals.FileCount, totals.FileBytes, root, separators)) {
        text += line;
        text += '\n';
    }
    WriteAll(output, text);
}

}  // namespace korvala::cli
