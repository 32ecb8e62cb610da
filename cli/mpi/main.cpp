// korvala-scan-mpi: korvala-scan's walk spread over the processes of an MPI job. Started as
// `mpirun -n 64 korvala-scan-mpi [--jobs T] [--progress] [--verbose] DIRECTORY`; rank 0 prints
// what korvala-scan would.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/failure_text.h"
#include "cli/mpi/mpi_exchange.h"
#include "cli/output_stream.h"
#include "cli/progress_printer.h"
#include "cli/written_output.h"
#include "core/current_directory.h"
#include "core/errors.h"
#include "core/parallel_scan.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "core/separators.h"

namespace {

using korvala::cli::OutputStream;
using korvala::cli::WriteAll;
using korvala::cli::WriteResults;

constexpr std::string_view kProgram = "korvala-scan-mpi";
constexpr std::chrono::milliseconds kProgressInterval{50};

const char* const kUsage =
    "Usage: mpirun -n PROCESSES korvala-scan-mpi [--progress] [--jobs N] [--keep-going]\n"
    "                                             [--verbose] [DIRECTORY]\n"
    "Counts the folders, files and bytes below DIRECTORY (default: the current directory)\n"
    "with the walk spread over the processes of an MPI job, and prints the four result\n"
    "lines once, as korvala-scan does.\n"
    "\n"
    "  --progress      report the whole job's running count and size on standard error\n"
    "                  at most every 50 ms\n"
    "  -j, --jobs N    walk on N threads in every process (1, the default, to 1024;\n"
    "                  0: one per online processor)\n"
    "  --keep-going    count a directory that cannot be entered as a folder, leave\n"
    "                  it out and go on; each is named on standard error and the\n"
    "                  exit status is 1\n"
    "  --verbose       report the processes, threads and the walk's time on standard\n"
    "                  error\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

// A process of the job that ends (killed, out of memory) has mpirun end the others; rank 0 says
// that no result is coming rather than vanish without a word.
extern "C" void StoppedBySignal(int signal) {
    static const char kLine[] =
        "korvala-scan-mpi: Stopped before the walk was complete; no results.\n";
    [[maybe_unused]] const auto written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The arguments without --verbose, which korvala-scan's parser does not know, and whether it was
// there. After "--" it is a directory's name.
std::vector<const char*> WithoutVerbose(int argc, char** argv, bool& verbose) {
    std::vector<const char*> kept;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && i > 0 && argument == "--verbose") {
            verbose = true;
            continue;
        }
        optionsEnded = optionsEnded || (i > 0 && argument == "--");
        kept.push_back(argv[i]);
    }
    return kept;
}

// The walk of the whole job from `root`, on every rank. Rank 0 prints what korvala-scan would:
// the reduced figures, or, when any process failed or the sums go out of range, what the
// one-thread walk on rank 0 alone gives, so that the error (or the figures of a tree changed
// since) is the one a user sees with one job; keeping going, that walk also names every
// directory it leaves out. Throws on rank 0 only; returns the exit status.
int Scan(const korvala::mpi::Job& job, const korvala::cli::CommandLine& commandLine, bool verbose,
         const std::string& root, const korvala::Separators& separators, OutputStream& output,
         OutputStream& errors) {
    const bool rankZero = job.Rank() == 0;
    std::optional<korvala::cli::ProgressPrinter> printer;
    std::optional<korvala::ProgressLineBuilder> lines;
    std::string shownLine;
    korvala::mpi::Exchange::RunningFigures figures;
    if (commandLine.progress) {
        if (rankZero) {
            // A line of the running figures every progress interval, each written as it comes.
            printer.emplace(errors, korvala::cli::ProgressPace::Periodic);
            lines.emplace(root, separators);
        }
        figures = [&](std::int64_t items, std::int64_t size) {
            if (items > 0) {
                const auto ordinal = static_cast<std::int32_t>(
                    std::min<std::int64_t>(items, std::numeric_limits<std::int32_t>::max()));
                const std::string_view line = lines->Build(ordinal, size);
                if (line != shownLine) {
                    shownLine = line;
                    printer->Show(line);
                }
            }
        };
    }
    korvala::mpi::Exchange exchange(job, figures, kProgressInterval);
    const unsigned jobs = commandLine.jobs.value_or(1);
    const unsigned threads = jobs == 0 ? korvala::OnlineProcessors() : jobs;

    const auto start = std::chrono::steady_clock::now();
    korvala::mpi::Job::Part mine;
    try {
        korvala::RunSharedScan(root, threads, rankZero, exchange);
        mine.complete = true;
    } catch (const std::exception&) {
        // Named by rank 0's walk alone below.
    }
    mine.totals = korvala::ScanTotals;
    mine.workReceived = exchange.WorkReceived();
    std::optional<korvala::mpi::Job::Part> whole;
    try {
        whole = job.Reduce(mine);
    } catch (const korvala::EIntOverflow&) {
        whole = korvala::mpi::Job::Part{};  // out of range: the one-thread walk says where
    }
    if (!rankZero) {
        return 0;
    }
    korvala::SkippedDirectories skipped;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (whole->complete) {
        korvala::ScanTotals = whole->totals;
        if (printer && korvala::ScanTotals.ItemCount > 1) {
            const std::string_view last =
                lines->Build(korvala::ScanTotals.ItemCount - 1, korvala::ScanTotals.TotalSize);
            if (last != shownLine) {
                printer->Show(last);
            }
        }
    } else {
        // Every entry's line, as korvala-scan's walk again on one thread gives them; keeping
        // going, the shared walk stopped at the first directory left out, and this one meets them
        // all in korvala-scan's order.
        korvala::ProgressSink progress = [](std::string_view) {};
        if (printer) {
            progress = [&printer](std::string_view line) { printer->Show(line); };
        }
        // Rank 0 is still in the directory it entered and named.
        skipped = korvala::RunScanOfCurrentDirectory(
            root, progress, separators,
            korvala::ScanOptions{.jobs = 1, .keepGoing = commandLine.keepGoing});
    }
    if (printer) {
        printer->Finish();
    }
    std::string named;
    for (const korvala::EInOutError& error : skipped) {
        named += std::string(kProgram) + ": " + korvala::cli::FailureText(error) + "\n";
    }
    errors.Write(named);
    WriteResults(output, root, separators);
    if (verbose) {
        char text[300];
        if (whole->complete) {
            std::snprintf(text, sizeof text,
                          "%s: %d processes of %u threads; walk %.3f s, from the first directory "
                          "handed out to the totals reduced; work handed over %lld times; %lld "
                          "to %lld entries a process\n",
                          kProgram.data(), job.Size(), threads, seconds,
                          static_cast<long long>(whole->workReceived),
                          static_cast<long long>(whole->fewestEntries),
                          static_cast<long long>(whole->mostEntries));
        } else {
            std::snprintf(text, sizeof text,
                          "%s: %d processes of %u threads; the walk across them failed after "
                          "%.3f s, and rank 0 walked again alone\n",
                          kProgram.data(), job.Size(), threads, seconds);
        }
        WriteAll(errors, text);
    }
    return skipped.empty() ? 0 : 1;
}

// The program on one rank: every rank reads the command line and walks its part; rank 0 speaks.
int Run(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    korvala::mpi::Job job(argc, argv);
    const bool rankZero = job.Rank() == 0;
    if (rankZero) {
        std::signal(SIGTERM, StoppedBySignal);
        std::signal(SIGINT, StoppedBySignal);
        std::signal(SIGHUP, StoppedBySignal);
    }
    OutputStream output(OutputStream::Stream::StandardOutput);
    OutputStream errors(OutputStream::Stream::StandardError);
    const auto report = [&](const std::string& text) {
        if (rankZero) {
            errors.Write(std::string(kProgram) + ": " + text);
        }
    };
    try {
        bool verbose = false;
        const std::vector<const char*> arguments = WithoutVerbose(argc, argv, verbose);
        const korvala::cli::CommandLine commandLine =
            korvala::cli::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
        if (commandLine.help || commandLine.version) {
            if (rankZero) {
                WriteAll(output, commandLine.help ? std::string(kUsage)
                                                  : "korvala-scan-mpi " KORVALA_VERSION "\n");
            }
            return 0;
        }
        const korvala::Separators separators = korvala::ReadLocaleSeparators();
        // The root as rank 0 names it after entering it, for every rank: the processes of a job
        // see the tree at the same path.
        std::optional<std::string> root;
        std::exception_ptr rootError;
        if (rankZero) {
            try {
                root = korvala::EnterScanRoot(commandLine.directory);
            } catch (...) {
                rootError = std::current_exception();
            }
        }
        root = job.Broadcast(root);
        if (rootError) {
            std::rethrow_exception(rootError);
        }
        if (!root) {
            return 0;  // rank 0 reports why
        }
        return Scan(job, commandLine, verbose, *root, separators, output, errors);
    } catch (const korvala::cli::UsageError& error) {
        report(std::string(error.what()) + "\n" + kUsage);
        return 2;
    } catch (const std::exception& error) {
        report(korvala::cli::FailureText(error) + "\n");
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return Run(argc, argv);
}
