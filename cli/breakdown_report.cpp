/*
 * Formats the collected entries as tab-separated lines, in the order the collectors return them:
 * files, then directories, then depth lines. A null collector adds nothing, so two nulls give an
 * empty text.
 */
#include "cli/breakdown_report.h"

#include "cli/failure_text.h"

namespace korvala::cli {

namespace {

// Shared by "dir" and "depth" lines, so their columns stay alike: 2048 bytes, 3 files and 1 folder
// give the kind, 2048, 3, 1 and the path.
void AppendDirectory(std::string& text, const char* kind, const SubtreeFigures& below,
                     const std::string& path) {
    text += kind;
    text += '\t' + std::to_string(below.fileBytes) + '\t' + std::to_string(below.files) + '\t' +
            std::to_string(below.folders) + '\t' + ListedPath(path) + '\n';
}

}  // namespace

std::string BreakdownReport(const LargestEntries* largest, const DepthLines* depth) {
    std::string text;
    if (largest != nullptr) {
        for (const RankedEntry& file : largest->Files()) {
            text += "file\t" + std::to_string(file.bytes) + '\t' + ListedPath(file.path) + '\n';
        }
        for (const RankedEntry& directory : largest->Directories()) {
            AppendDirectory(text, "dir", directory.below, directory.path);
        }
    }
    if (depth != nullptr) {
        for (const DepthLine& line : depth->Lines()) {
            AppendDirectory(text, "depth", line.below, line.path);
        }
    }
    return text;
}

}  // namespace korvala::cli
