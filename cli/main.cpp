// korvala-scan: scans a directory tree and prints the four result lines.

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// The walk keeps a descriptor for every level it can and comes back to the others the slow way;
// the soft limit is often far below what the hard limit allows, so take what is allowed.
void RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Writes all of `text` to standard output and flushes it; a full disk or a reader gone is an
// error with the system's number, so that it is reported as a failed scan's is.
void WriteOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        throw korvala::EInOutError(errno);
    }
}

// Scans as the Scan button does and prints the results; the root is named as the system reports
// it after entering it, so "." becomes the full path.
void Scan(const korvala::cli::CommandLine& commandLine, const korvala::Separators& separators) {
    korvala::ChangeDirectory(commandLine.directory);
    const std::string root = korvala::CurrentDirectory();

    std::optional<korvala::cli::ProgressPrinter> printer;
    // Deliberate: without --progress the lines are still built for every entry and handed to a
    // sink that drops them. The desktop program builds one for every entry it counts, so the scan
    // here does the same work, and what it costs stands for both programs.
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
    WriteOut(output);
}

}  // namespace

int main(int argc, char** argv) {
    using korvala::cli::kUsage;
    // A reader of the progress lines that goes away (`2> >(head -1)`) must not cost the results:
    // with SIGPIPE ignored a write into a pipe nobody reads fails with EPIPE instead of ending the
    // process, the progress printer gives up on progress, and a failed standard output is
    // reported as the I/O error it is.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const korvala::cli::CommandLine commandLine = korvala::cli::ParseCommandLine(argc, argv);
        if (commandLine.help) {
            WriteOut(kUsage);
            return 0;
        }
        if (commandLine.version) {
            WriteOut("korvala-scan " KORVALA_VERSION "\n");
            return 0;
        }
        RaiseOpenFileLimit();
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
