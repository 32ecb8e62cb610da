// korvala-scan-mpi: korvala-scan's walk spread over the processes of an MPI job. Started as
// `mpirun -n 64 korvala-scan-mpi [--jobs T] [--progress] [--verbose] [--results FILE] DIRECTORY`;
// rank 0 prints what korvala-scan would.

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/breakdown_outputs.h"
#include "cli/command_line.h"
#include "cli/failure_text.h"
#include "cli/mpi/end_signals.h"
#include "cli/mpi/mpi_exchange.h"
#include "cli/mpi/mpi_options.h"
#include "cli/mpi/results_file.h"
#include "cli/mpi/root_identity.h"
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
#include "core/stream_figures.h"

namespace {

using korvala::cli::OutputStream;
using korvala::cli::WriteAll;
using korvala::cli::WriteResults;

constexpr std::string_view kProgram = "korvala-scan-mpi";
constexpr std::chrono::milliseconds kProgressInterval{50};

const char* const kUsage =
    "Usage: mpirun -n PROCESSES korvala-scan-mpi [--progress] [--jobs N] [--keep-going]\n"
    "                                             [--verbose] [--results FILE] [DIRECTORY]\n"
    "         and beyond the four lines [--export FILE] [--top N] [--depth N]\n"
    "         and to count otherwise [--all] [--one-file-system] [--disk-usage]\n"
    "Counts the folders, files and bytes below DIRECTORY (default: the current directory)\n"
    "with the walk spread over the processes of an MPI job, and prints the four result\n"
    "lines once, as korvala-scan does. Every process must see the same tree there.\n"
    "\n"
    "  --progress      report the whole job's running count and size on standard error\n"
    "                  at most every 50 ms\n"
    "  -j, --jobs N    walk on N threads in every process (1 to 1024; 0, the default:\n"
    "                  the processors the process may run on, shared among the job's\n"
    "                  processes on its machine, at least 1)\n"
    "  --keep-going    count a directory that cannot be entered as a folder, leave\n"
    "                  it out and go on; each is named on standard error and the\n"
    "                  exit status is 1\n"
    "  --verbose       report the processes, threads and the walk's time on standard\n"
    "                  error\n"
    "  --results FILE  rank 0 writes the four lines to FILE instead of standard output,\n"
    "                  so that a failed write is an error and exit status 1\n"
    "  -o, --export FILE, --top N, --depth N, --all, -x, --one-file-system, --disk-usage\n"
    "                  as korvala-scan's, with the same file and lines, walked\n"
    "                  across the processes; under --disk-usage each file of several\n"
    "                  links counted by the process that owns it, or with a\n"
    "                  breakdown by rank 0; with a breakdown and --keep-going, or the\n"
    "                  export on standard output, inside the tree or not a regular\n"
    "                  file, rank 0 walks alone\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

// "1 process", "2 processes".
std::string Counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The threads of the processes, for --verbose: "1 thread", "4 threads", "1 to 2 threads".
std::string ThreadsText(const korvala::mpi::Job::Part& whole, unsigned threads) {
    if (!whole.complete || whole.threads == whole.mostThreads) {
        return Counted(whole.complete ? whole.threads : threads, "thread", "threads");
    }
    return std::to_string(whole.threads) + " to " + std::to_string(whole.mostThreads) + " threads";
}

// Every process checks that it sees at `root` what rank 0 sees, before any walks: a process
// whose mount is missing would have the others walk without it, and one that sees another tree
// there (an empty directory where a mount should be) would give wrong figures. A process that
// differs reads again once, since a live tree changes. True on every rank when one still differs,
// with `line` naming the first on rank 0.
bool RootsDiffer(const korvala::mpi::Job& job, const std::string& root, std::string& line) {
    for (int reading = 0;; ++reading) {
        const auto mine = korvala::mpi::ReadRootIdentity(root).Fields();
        const std::vector<std::int64_t> all = job.Gather({mine.begin(), mine.end()});
        std::optional<std::string> other;
        if (job.Rank() == 0 && mine[0] == 0) {  // rank 0's own error is the walk's to name
            const auto zero = korvala::mpi::RootIdentity::FromFields(all.data());
            for (int rank = 1; rank < job.Size() && !other; ++rank) {
                const auto seen = korvala::mpi::RootIdentity::FromFields(
                    all.data() + korvala::mpi::RootIdentity::kFields * rank);
                if (!(seen == zero)) {
                    other = korvala::mpi::DescribeOtherRoot(rank, seen, zero, root);
                }
            }
        }
        const bool differs = job.Broadcast(other.has_value());
        if (!differs || reading == 1) {
            line = other.value_or(std::string());
            return differs;
        }
    }
}

// The whole job's running figures as progress lines on rank 0, for --progress: a line every
// progress interval, each written as it comes; the other ranks only pass their figures on.
struct JobProgress {
    JobProgress(bool wanted, bool rankZero, OutputStream& errors, const std::string& root,
                const korvala::Separators& separators) {
        if (!wanted) {
            return;
        }
        if (rankZero) {
            printer.emplace(errors, korvala::cli::ProgressPace::Periodic);
            lines.emplace(root, separators);
        }
        figures = [this](std::int64_t items, std::int64_t size) {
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
    JobProgress(const JobProgress&) = delete;  // `figures` holds on to this one
    JobProgress& operator=(const JobProgress&) = delete;

    // The last entry's line of the whole walk, as the one-thread walk ends, unless it is the
    // line shown last.
    void ShowLastLine(const korvala::ScanStatistics& totals) {
        if (printer && totals.ItemCount > 1) {
            const std::string_view last = lines->Build(totals.ItemCount - 1, totals.TotalSize);
            if (last != shownLine) {
                printer->Show(last);
            }
        }
    }

    std::optional<korvala::cli::ProgressPrinter> printer;
    std::optional<korvala::ProgressLineBuilder> lines;
    std::string shownLine;  // the last line shown
    korvala::mpi::Exchange::RunningFigures figures;
};

// This process's part of a walk across the job, walked by `walk`, and the figures of every part
// added up, on rank 0 (none elsewhere): not complete when any process failed, or when the sums go
// out of range (then the walk on rank 0 alone says where).
template <typename Walk>
std::optional<korvala::mpi::Job::Part> WalkPart(const korvala::mpi::Job& job,
                                                const korvala::mpi::Exchange& exchange,
                                                unsigned threads, const Walk& walk) {
    korvala::mpi::Job::Part mine;
    try {
        walk();
        mine.complete = true;
    } catch (const std::exception&) {
        // Named by rank 0's walk alone.
    }
    mine.totals = korvala::ScanTotals;
    mine.workReceived = exchange.WorkReceived();
    mine.threads = threads;
    try {
        return job.Reduce(mine);
    } catch (const korvala::EIntOverflow&) {
        return korvala::mpi::Job::Part{};
    }
}

// The walk of the whole job from `root`, on every rank, counting as the command line says. Rank
// 0 prints what korvala-scan would: the reduced figures, or, when any process failed or the sums
// go out of range, what the one-thread walk on rank 0 alone gives, so that the error (or the
// figures of a tree changed since) is the one a user sees with one job; keeping going, that walk
// also names every directory it leaves out. Under --disk-usage each process counts the bytes of
// the multiply-linked files it owns, wherever their links were met, so the reduced figures count
// them once with no order between the processes. Throws on rank 0 only; returns the exit status.
int Scan(const korvala::mpi::Job& job, const korvala::cli::CommandLine& commandLine,
         const korvala::mpi::MpiOptions& options, const std::string& root,
         const korvala::Separators& separators, std::optional<korvala::mpi::ResultsFile>& results,
         OutputStream& output, OutputStream& errors) {
    const bool rankZero = job.Rank() == 0;
    JobProgress progress(commandLine.progress, rankZero, errors, root, separators);
    std::optional<korvala::cli::ProgressPrinter>& printer = progress.printer;
    korvala::mpi::Exchange exchange(job, progress.figures, kProgressInterval);
    const unsigned threads = options.jobsGiven ? *commandLine.jobs : job.ProcessorShare();

    const auto start = std::chrono::steady_clock::now();
    const korvala::SharedCounting counting{.counting = commandLine.breakdown.counting,
                                           .process = static_cast<std::uint32_t>(job.Rank()),
                                           .processes = static_cast<std::uint32_t>(job.Size())};
    const std::optional<korvala::mpi::Job::Part> whole = WalkPart(job, exchange, threads, [&] {
        korvala::RunSharedScan(root, threads, rankZero, exchange, counting);
    });
    if (!rankZero) {
        return 0;
    }
    korvala::SkippedDirectories skipped;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (whole->complete) {
        korvala::ScanTotals = whole->totals;
        progress.ShowLastLine(korvala::ScanTotals);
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
            korvala::ScanOptions{.jobs = 1,
                                 .keepGoing = commandLine.keepGoing,
                                 .counting = commandLine.breakdown.counting});
    }
    if (printer) {
        printer->Finish();
    }
    std::string named;
    for (const korvala::EInOutError& error : skipped) {
        named += std::string(kProgram) + ": " + korvala::cli::FailureText(error) + "\n";
    }
    errors.Write(named);
    if (results) {
        std::string text;
        for (const std::string& line :
             korvala::ResultLines(korvala::ScanTotals.FolderCount, korvala::ScanTotals.FileCount,
                                  korvala::ScanTotals.FileBytes, root, separators)) {
            text += line + "\n";
        }
        results->WriteAndClose(text);
    } else {
        WriteResults(output, root, separators);
    }
    if (options.verbose) {
        std::string text = std::string(kProgram) + ": " +
                           Counted(job.Size(), "process", "processes") + " of " +
                           ThreadsText(*whole, threads) + "; ";
        char walk[300];
        if (whole->complete) {
            std::snprintf(walk, sizeof walk,
                          "walk %.3f s, from the first directory handed out to the totals "
                          "reduced; work handed over %lld times; %lld to %lld entries a process\n",
                          seconds, static_cast<long long>(whole->workReceived),
                          static_cast<long long>(whole->fewestEntries),
                          static_cast<long long>(whole->mostEntries));
        } else {
            std::snprintf(walk, sizeof walk,
                          "the walk across them failed after %.3f s, and rank 0 walked again "
                          "alone\n",
                          seconds);
        }
        WriteAll(errors, text + walk);
    }
    return skipped.empty() ? 0 : 1;
}

// The scan of a breakdown (the export, the largest entries, the depth lines), on rank 0 alone and
// on its own threads: those are written in the one-thread walk's order, which the walk of one
// process keeps, and give the same file and lines as korvala-scan. The other processes have no part
// in it. Returns the exit status; throws as korvala-scan does.
int ScanAlone(const korvala::cli::CommandLine& commandLine, const korvala::mpi::MpiOptions& options,
              const std::string& root, const korvala::Separators& separators,
              korvala::cli::BreakdownOutputs& breakdown,
              std::optional<korvala::mpi::ResultsFile>& results, OutputStream& output,
              OutputStream& errors) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<korvala::cli::ProgressPrinter> printer;
    korvala::ProgressSink progress = [](std::string_view) {};
    korvala::ScanOptions scanOptions{.jobs = options.jobsGiven ? *commandLine.jobs : 0,
                                     .keepGoing = commandLine.keepGoing};
    breakdown.Configure(scanOptions);
    if (commandLine.progress) {
        printer.emplace(errors, korvala::WalkThreads(scanOptions) > 1
                                    ? korvala::cli::ProgressPace::Periodic
                                    : korvala::cli::ProgressPace::EveryEntry);
        progress = [&printer](std::string_view line) { printer->Show(line); };
    }
    // Rank 0 is still in the directory it entered and named.
    const korvala::SkippedDirectories skipped =
        korvala::RunScanOfCurrentDirectory(root, progress, separators, scanOptions);
    if (printer) {
        printer->Finish();
    }
    std::string named;
    for (const korvala::EInOutError& error : skipped) {
        named += std::string(kProgram) + ": " + korvala::cli::FailureText(error) + "\n";
    }
    errors.Write(named);
    breakdown.Commit();
    std::string text;
    for (const std::string& line :
         korvala::ResultLines(korvala::ScanTotals.FolderCount, korvala::ScanTotals.FileCount,
                              korvala::ScanTotals.FileBytes, root, separators)) {
        text += line + "\n";
    }
    text += breakdown.Report();
    if (results) {
        results->WriteAndClose(text);
    } else {
        WriteAll(breakdown.ResultsOn(output, errors), text);
    }
    if (options.verbose) {
        char walk[200];
        std::snprintf(
            walk, sizeof walk, "; walk %.3f s, by process 0 alone for the breakdown\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        WriteAll(errors, std::string(kProgram) + ": " +
                             Counted(korvala::WalkThreads(scanOptions), "thread", "threads") +
                             walk);
    }
    return skipped.empty() ? 0 : 1;
}

// Whether the breakdown may walk across the processes (ScanAcross): not keeping going, whose
// directories left out only a walk on one thread names in order; and with the export, if any,
// in a regular file outside the tree, which is the one the others might meet and cannot tell
// by its identity, and which a walk that fails and is made again on rank 0 alone writes anew.
// Inside is told by the paths, links resolved: a bind mount of the tree elsewhere is not seen.
// `exportPath` is the export's full path, from where the program was started. Rank 0 only.
bool MayScanAcross(const korvala::cli::CommandLine& commandLine, const std::string& exportPath) {
    if (commandLine.keepGoing) {
        return false;
    }
    if (!commandLine.breakdown.exportFile) {
        return true;
    }
    if (exportPath.empty()) {
        return false;
    }
    struct stat status {};
    if (::stat(exportPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return false;
    }
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) {
        return false;
    }
    const std::string root = std::string(here) == "/" ? std::string() : std::string(here);
    return exportPath.compare(0, root.size() + 1, root + "/") != 0;
}

// The export's full path, its directory's links resolved, taken before the root is entered;
// empty when there is none or it cannot be told.
std::string ExportPath(const korvala::cli::BreakdownOptions& breakdown) {
    if (!breakdown.exportFile || *breakdown.exportFile == "-") {
        return {};
    }
    const std::string& file = *breakdown.exportFile;
    const std::size_t slash = file.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string(".") : file.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    char resolved[PATH_MAX];
    if (name.empty() || name == "." || name == ".." ||
        ::realpath(directory.c_str(), resolved) == nullptr) {
        return {};
    }
    const std::string base(resolved);
    return (base == "/" ? std::string() : base) + "/" + name;
}

// The scan of a breakdown with the walk across the processes, on every rank: each walks its part
// as in Scan, the others send rank 0 the records of what they list, and rank 0's ordered stage
// gives the export, the lines and the figures in the one-thread walk's order, so that they are
// korvala-scan's. The export, --top and --depth need every entry in that order, which only one
// stage can give, so rank 0 applies the link rule of --disk-usage there too (the file marks a
// file's first link); a counting rule alone needs no order and is walked as in Scan. When any
// process failed, rank 0 walks again alone (ScanAlone) with a new export, which names the error as
// korvala-scan would. Returns the exit status; throws on rank 0.
int ScanAcross(const korvala::mpi::Job& job, const korvala::cli::CommandLine& commandLine,
               const korvala::mpi::MpiOptions& options, const std::string& root,
               const korvala::Separators& separators,
               std::optional<korvala::cli::BreakdownOutputs>& breakdown,
               const std::string& exportPath, std::optional<korvala::mpi::ResultsFile>& results,
               OutputStream& output, OutputStream& errors) {
    const bool rankZero = job.Rank() == 0;
    JobProgress progress(commandLine.progress, rankZero, errors, root, separators);
    std::optional<korvala::cli::ProgressPrinter>& printer = progress.printer;
    korvala::mpi::Exchange exchange(job, progress.figures, kProgressInterval);
    const unsigned threads = options.jobsGiven ? *commandLine.jobs : job.ProcessorShare();
    korvala::SharedOrder order;
    order.counting = commandLine.breakdown.counting;
    order.origin = static_cast<std::uint32_t>(job.Rank());
    std::optional<korvala::StreamFigures> stream;
    if (rankZero) {
        korvala::ScanOptions scanOptions;
        breakdown->Configure(scanOptions);
        stream.emplace(scanOptions.entries, order.counting.diskUsage);
        order.entries = &*stream;
        order.leftOut = scanOptions.leftOut;
    }

    const auto start = std::chrono::steady_clock::now();
    const std::optional<korvala::mpi::Job::Part> whole = WalkPart(job, exchange, threads, [&] {
        korvala::RunSharedScan(root, threads, rankZero, exchange, order);
    });
    if (!rankZero) {
        return 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!whole->complete) {
        if (printer) {
            printer->Finish();
        }
        // The export's temporary file goes with the first; the new one is made where the
        // program was started, by its full path.
        korvala::cli::BreakdownOptions again = commandLine.breakdown;
        if (again.exportFile) {
            again.exportFile = exportPath;
        }
        breakdown.reset();
        breakdown.emplace(again);
        return ScanAlone(commandLine, options, root, separators, *breakdown, results, output,
                         errors);
    }
    // The processes' own sums count a file's links once in each; the stream counts them once.
    korvala::ScanTotals = stream->Figures();
    progress.ShowLastLine(korvala::ScanTotals);
    if (printer) {
        printer->Finish();
    }
    breakdown->Commit();
    std::string text;
    for (const std::string& line :
         korvala::ResultLines(korvala::ScanTotals.FolderCount, korvala::ScanTotals.FileCount,
                              korvala::ScanTotals.FileBytes, root, separators)) {
        text += line + "\n";
    }
    text += breakdown->Report();
    if (results) {
        results->WriteAndClose(text);
    } else {
        WriteAll(breakdown->ResultsOn(output, errors), text);
    }
    if (options.verbose) {
        char walk[300];
        std::snprintf(walk, sizeof walk,
                      "walk %.3f s across the processes for the breakdown, from the first "
                      "directory handed out to the last entry written; work handed over %lld "
                      "times; %lld to %lld entries a process\n",
                      seconds, static_cast<long long>(whole->workReceived),
                      static_cast<long long>(whole->fewestEntries),
                      static_cast<long long>(whole->mostEntries));
        WriteAll(errors, std::string(kProgram) + ": " +
                             Counted(job.Size(), "process", "processes") + " of " +
                             ThreadsText(*whole, threads) + "; " + walk);
    }
    return 0;
}

// The program on one rank: every rank reads the command line and walks its part; rank 0 speaks.
int Run(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    korvala::mpi::Job job(argc, argv);
    const bool rankZero = job.Rank() == 0;
    const korvala::mpi::EndSignals endSignals(job);
    OutputStream output(OutputStream::Stream::StandardOutput);
    OutputStream errors(OutputStream::Stream::StandardError);
    const auto report = [&](const std::string& text) {
        if (rankZero) {
            errors.Write(std::string(kProgram) + ": " + text);
        }
    };
    try {
        const korvala::mpi::MpiOptions options = korvala::mpi::ReadMpiOptions(argc, argv);
        const korvala::cli::CommandLine commandLine = korvala::cli::ParseCommandLine(
            static_cast<int>(options.kept.size()), options.kept.data());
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
        std::optional<korvala::mpi::ResultsFile> results;
        // A counting rule alone is the plain scan's walk (Scan), which counts without an order.
        const bool breakdownAsked = commandLine.breakdown.ReportsEntries();
        std::optional<korvala::cli::BreakdownOutputs> breakdown;
        std::string exportPath;
        bool across = false;  // the breakdown's walk across the processes
        if (rankZero) {
            try {
                if (options.results) {
                    results.emplace(*options.results);  // before a walk that may be long
                }
                if (breakdownAsked) {
                    // The export's FILE is taken from where the program was started.
                    breakdown.emplace(commandLine.breakdown);
                    exportPath = ExportPath(commandLine.breakdown);
                }
                root = korvala::EnterScanRoot(commandLine.directory);
                across = breakdownAsked && MayScanAcross(commandLine, exportPath);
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
        if (std::string other; RootsDiffer(job, *root, other)) {
            report(other + "\n");
            return rankZero ? 1 : 0;  // rank 0's status is the job's
        }
        if (breakdownAsked && job.Broadcast(across)) {
            return ScanAcross(job, commandLine, options, *root, separators, breakdown, exportPath,
                              results, output, errors);
        }
        if (breakdownAsked) {
            return rankZero ? ScanAlone(commandLine, options, *root, separators, *breakdown,
                                        results, output, errors)
                            : 0;
        }
        return Scan(job, commandLine, options, *root, separators, results, output, errors);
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
