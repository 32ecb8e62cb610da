// korvala-scan: scans a directory tree and prints the four result lines.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/breakdown_outputs.h"
#include "cli/command_line.h"
#include "cli/failure_text.h"
#include "cli/output_stream.h"
#include "cli/progress_printer.h"
#include "cli/written_output.h"
#include "core/current_directory.h"
#include "core/errors.h"
#include "core/scan.h"
#include "core/separators.h"

#ifdef _WIN32
#include "core/platform/windows/utf8.h"
#endif

namespace {

using korvala::cli::OutputStream;
using korvala::cli::WriteAll;
using korvala::cli::WriteResults;

// Scans as the Scan button does, on every online processor unless told otherwise, and prints the
// results; the root is named as `pwd` names it (EnterScanRoot), so "." becomes the full path,
// and the scan walks the directory entered, not whatever that path names by the time it begins.
// Returns the exit status: 1 when directories were left out (--keep-going), each named on
// standard error before the results, as du does.
//
// Given the options of a breakdown, the walk also feeds the export, the largest entries and the
// depth lines; the export's FILE is opened before the root is entered, so that a relative name is
// taken from where the program was started, and the lines of --top and --depth follow the four.
int Scan(const korvala::cli::CommandLine& commandLine, const korvala::Separators& separators,
         OutputStream& output, OutputStream& errors) {
    korvala::cli::BreakdownOutputs breakdown(commandLine.breakdown);
    OutputStream& results = breakdown.ResultsOn(output, errors);

    const std::string root = korvala::EnterScanRoot(commandLine.directory);
    const auto start = std::chrono::steady_clock::now();

    std::optional<korvala::cli::ProgressPrinter> printer;
    // Deliberate: without --progress the lines are still built for every entry and handed to a
    // sink that drops them. The desktop program builds one for every entry it counts, so the scan
    // here does the same work, and what it costs stands for both programs.
    korvala::ProgressSink progress = [](std::string_view) {};
    korvala::ScanOptions options{.jobs = commandLine.jobs.value_or(0),
                                 .keepGoing = commandLine.keepGoing};
    breakdown.Configure(options);
    if (commandLine.progress) {
        printer.emplace(errors, korvala::WalkThreads(options) > 1
                                    ? korvala::cli::ProgressPace::Periodic
                                    : korvala::cli::ProgressPace::EveryEntry);
        progress = [&printer](std::string_view line) { printer->Show(line); };
    }
    const korvala::SkippedDirectories skipped =
        korvala::RunScanOfCurrentDirectory(root, progress, separators, options);
    if (printer) {
        printer->Finish();
    }
    std::string named;
    for (const korvala::EInOutError& error : skipped) {
        named += "korvala-scan: " + korvala::cli::FailureText(error) + "\n";
    }
    errors.Write(named);  // as a failure's own report: nothing more to say when it cannot be

    breakdown.Commit();  // the walk was whole: the export's arrays are closed
    WriteResults(results, root, separators);
    WriteAll(results, breakdown.Report());
    if (commandLine.verbose) {
        const std::chrono::duration<double> walk = std::chrono::steady_clock::now() - start;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", walk.count());
        errors.Write("korvala-scan: " + korvala::cli::ThreadsText(korvala::WalkThreads(options)) +
                     "; walk " + seconds + " s\n");
    }
    return skipped.empty() ? 0 : 1;
}

// The program, with its arguments as UTF-8 on Windows and as the system's bytes elsewhere.
int Run(int argc, const char* const* argv) {
    using korvala::cli::Usage;
#ifdef SIGPIPE
    // A reader of the progress lines that goes away (`2> >(head -1)`) must not cost the results:
    // with SIGPIPE ignored a write into a pipe nobody reads fails with EPIPE instead of ending the
    // process, the progress printer gives up on progress, and a failed standard output is
    // reported as the I/O error it is.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    OutputStream output(OutputStream::Stream::StandardOutput);
    OutputStream errors(OutputStream::Stream::StandardError);
    try {
        const korvala::cli::CommandLine commandLine = korvala::cli::ParseCommandLine(argc, argv);
        if (commandLine.help) {
            WriteAll(output, Usage());
            return 0;
        }
        if (commandLine.version) {
            WriteAll(output, "korvala-scan " KORVALA_VERSION "\n");
            return 0;
        }
        return Scan(commandLine, korvala::ReadLocaleSeparators(), output, errors);
    } catch (const korvala::cli::UsageError& error) {
        errors.Write(std::string("korvala-scan: ") + error.what() + "\n" + Usage());
        return 2;
    } catch (const std::exception& error) {
        errors.Write("korvala-scan: " + korvala::cli::FailureText(error) + "\n");
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
// The wide entry point, so that arguments outside the ANSI code page arrive whole.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    std::vector<const char*> pointers;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(korvala::Utf8FromWide(argv[i]));
    }
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    pointers.push_back(nullptr);
    return Run(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
    return Run(argc, argv);
}
#endif
