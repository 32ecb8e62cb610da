// korvala-scan: scans a directory tree and prints the four result lines.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/progress_printer.h"
#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "core/separators.h"

namespace {

constexpr const char* kVersion = "1.1";

void WriteAll(std::FILE* stream, const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        throw korvala::EInOutError(errno);
    }
}

// Scans as the Scan button does and prints the results; the root is named as the system reports
// it after entering it, so "." becomes the full path.
void Scan(const korvala::cli::CommandLine& commandLine, const korvala::Separators& separators) {
    korvala::ChangeDirectory(commandLine.directory);
    const std::string root = korvala::CurrentDirectory();

    std::optional<korvala::cli::ProgressPrinter> printer;
    korvala::ProgressSink progress = [](std::string_view) {};
    if (commandLine.progress) {
        printer.emplace(STDERR_FILENO);
        progress = [&printer](std::string_view line) { printer->Show(line); };
    }
    korvala::RunScan(root, progress, separators);
    if (printer) {
        printer->Finish();
    }

    const auto& totals = korvala::ScanTotals;
    std::string output;
    for (const std::string& line : korvala::ResultLines(totals.FolderCount, totals.FileCount,
                                                        totals.FileBytes, root, separators)) {
        output += line;
        output += '\n';
    }
    WriteAll(stdout, output);
    if (std::fflush(stdout) != 0) {
        throw korvala::EInOutError(errno);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using korvala::cli::kUsage;
    try {
        const korvala::cli::CommandLine commandLine = korvala::cli::ParseCommandLine(argc, argv);
        if (commandLine.help) {
            WriteAll(stdout, kUsage);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (commandLine.version) {
            WriteAll(stdout, std::string("korvala-scan ") + kVersion + "\n");
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        Scan(commandLine, korvala::ReadLocaleSeparators());
        return 0;
    } catch (const korvala::cli::UsageError& error) {
        std::fprintf(stderr, "korvala-scan: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        const std::string message = korvala::MessageWithFullStop(korvala::ErrorMessageOf(error));
        std::fprintf(stderr, "korvala-scan: %s\n", message.c_str());
        return 1;
    }
}
