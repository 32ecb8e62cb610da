#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/display_columns.h"
#include "cli/failure_text.h"
#include "cli/progress_printer.h"
#include "core/parallel_scan.h"
#include "core/scan_texts.h"
#include "core/separators.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

#ifdef _WIN32
#include "core/platform/windows/utf8.h"
#else
#include "tests/support/child_process.h"
#endif

namespace korvala::cli {
namespace {

using korvala::testing::ProgramOptions;
using korvala::testing::ProgramRun;
using korvala::testing::RunProgram;
using korvala::testing::TempTree;

ProgramRun Scan(const std::vector<std::string>& arguments, const ProgramOptions& options = {}) {
    return RunProgram(KORVALA_SCAN_PATH, arguments, options);
}

// A directory's own size, as the walk counts it.
std::int64_t DirectorySize(const std::string& path) {
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(korvala::WideFromUtf8(path).c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    FindClose(find);
    return static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
#else
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_size;
#endif
}

// A tree of one folder and two files, 1536 bytes in all.
class KorvalaScanTest : public ::testing::Test {
protected:
    KorvalaScanTest() {
        tree_.Directory("sub");
        tree_.File("sub/a", 1024);
        tree_.File("b", 512);
    }

    std::string ExpectedOutput() const {
        return "1 folders \n2 files 1536 bytes\n1.50 kilobytes\nIn tree " + tree_.Root() + "\n";
    }

    TempTree tree_;
};

TEST_F(KorvalaScanTest, PrintsTheFourResultLinesForTheCurrentDirectory) {
    ProgramOptions inTree;
    inTree.workingDirectory = tree_.Path("sub/..");
    const ProgramRun run = Scan({}, inTree);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, ExpectedOutput());  // the root as the system names it
    EXPECT_EQ(run.standardError, "");
}

TEST_F(KorvalaScanTest, ProgressOnOneThreadWritesEveryLineToStandardErrorAndNothingElse) {
    const ProgramRun run = Scan({"--progress", "--jobs", "1", tree_.Root()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, ExpectedOutput());
    // Three entries, so three lines; the sizes depend on the listing order, the last does not.
    std::vector<std::string> lines;
    for (std::size_t start = 0, end;
         (end = run.standardError.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(run.standardError.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 3u) << run.standardError;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(
            lines[static_cast<std::size_t>(i)].rfind(
                tree_.Root() + "  " + std::to_string(i + 1) + "  files and folders    Size: ", 0),
            0u);
    }
    EXPECT_EQ(lines[2], ProgressCaption(tree_.Root(), 3, 1536 + DirectorySize(tree_.Path("sub")),
                                        Separators{}));
}

#ifndef _WIN32
TEST_F(KorvalaScanTest, ProgressOnATerminalKeepsOneLineAndLeavesTheLastStanding) {
    ProgramOptions terminal;
    terminal.standardErrorIsTerminal = true;
    const ProgramRun run = Scan({"--progress", "-j1", tree_.Root()}, terminal);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, ExpectedOutput());
    const std::string& shown = run.standardError;
    // The terminal turns "\n" into "\r\n": one line break, after the last line in full.
    const std::string lastLine = "  3  files and folders    Size: ";
    ASSERT_GE(shown.size(), 6u);
    EXPECT_EQ(shown.substr(shown.size() - 5), "\x1b[K\r\n") << shown;
    EXPECT_EQ(shown.find('\n'), shown.size() - 1);
    EXPECT_NE(shown.rfind("\r" + tree_.Root() + lastLine), std::string::npos) << shown;
}

#endif

TEST_F(KorvalaScanTest, FailuresAndWrongUsageSayWhatWentWrongAndExitNonZero) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string firstErrorLine;
    } cases[] = {
        // The directory that failed is named as it was given.
        {{tree_.Path("missing")},
         1,
         "korvala-scan: " + tree_.Path("missing") + ": File not found."},
        {{"missing"}, 1, "korvala-scan: missing: File not found."},
        {{""}, 1, "korvala-scan: '': File not found."},  // the empty path, named all the same
#ifdef _WIN32
        {{tree_.Path("b")}, 1, "korvala-scan: " + tree_.Path("b") + ": I/O error 267."},
        {{tree_.Path("missing/below")},
         1,
         "korvala-scan: " + tree_.Path("missing/below") + ": Invalid filename."},
#else
        {{tree_.Path("b")}, 1, "korvala-scan: " + tree_.Path("b") + ": Invalid filename."},
        {{"new\nline"}, 1, "korvala-scan: $'new\\nline': File not found."},
#endif
        {{"--bogus"}, 2, "korvala-scan: unknown option '--bogus'"},
        {{"one", "two"}, 2, "korvala-scan: only one directory can be scanned at a time"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Scan(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.firstErrorLine;
        EXPECT_EQ(run.standardOutput, "") << c.firstErrorLine;
        EXPECT_EQ(run.standardError.substr(0, run.standardError.find('\n')), c.firstErrorLine);
        if (c.exitCode == 2) {
            EXPECT_NE(run.standardError.find("Usage: korvala-scan [--progress] [--jobs N] "
                                             "[--keep-going] [--verbose] [DIRECTORY]"),
                      std::string::npos);
        }
    }
}

TEST_F(KorvalaScanTest, JobsGiveTheSameLinesAndLastProgressLine) {
    const ProgramRun oneThread = Scan({"--progress", "--jobs", "1", tree_.Root()});
    const std::string last = oneThread.standardError.substr(
        oneThread.standardError.rfind('\n', oneThread.standardError.size() - 2) + 1);
    for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
             {"--jobs", "4"}, {"--jobs=0"}, {"-j", "1024"}, {"-j2"}, {"the default"}}) {
        std::vector<std::string> arguments = jobs;
        if (jobs[0] == "the default") {
            arguments.clear();
        }
        arguments.push_back(tree_.Root());
        const ProgramRun plain = Scan(arguments);
        EXPECT_EQ(plain.exitCode, 0) << jobs[0];
        EXPECT_EQ(plain.standardOutput, ExpectedOutput()) << jobs[0];
        arguments.insert(arguments.begin(), "--progress");
        const ProgramRun progress = Scan(arguments);
        EXPECT_EQ(progress.standardOutput, ExpectedOutput()) << jobs[0];
        // Lines come at most every 50 ms: a scan this short shows the last alone, or on a busy
        // machine some before it; the last comes once, at the end.
        EXPECT_EQ(progress.standardError.find(last), progress.standardError.size() - last.size())
            << jobs[0] << ":\n"
            << progress.standardError;
    }
    // One job is the one-thread walk, with a line for every entry, in any spelling.
    EXPECT_EQ(Scan({"--progress", "-j1", tree_.Root()}).standardError, oneThread.standardError);
    const ProgramRun failed = Scan({"-j", "8", tree_.Path("missing")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(failed.standardError,
              "korvala-scan: " + tree_.Path("missing") + ": File not found.\n");
}

TEST(KorvalaScan, JobsOutsideTheirRangeAreWrongUsage) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--jobs", "1025"}, {"-j", "-1"}, {"--jobs=x"}, {"-j"}, {"--jobs="}, {"-j4x"}}) {
        const ProgramRun run = Scan(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments[0];
        EXPECT_EQ(run.standardOutput, "") << arguments[0];
        EXPECT_EQ(run.standardError.rfind("korvala-scan: ", 0), 0u) << run.standardError;
    }
}

#ifndef _WIN32
TEST_F(KorvalaScanTest, OutputThatCannotBeWrittenIsAFailureThatSaysWhy) {
    ProgramOptions full;
    full.standardOutputFile = "/dev/full";
    ProgramOptions unread;
    unread.standardOutputUnread = true;
    const struct {
        const char* what;
        const ProgramOptions& options;
        const char* error;
    } outputs[] = {
        {"a full disk", full, "korvala-scan: I/O error 28.\n"},
        {"a pipe nobody reads", unread, "korvala-scan: I/O error 32.\n"},
    };
    const std::vector<std::string> commands[] = {{tree_.Root()}, {"--help"}, {"--version"}};
    for (const auto& arguments : commands) {
        for (const auto& output : outputs) {
            const ProgramRun run = Scan(arguments, output.options);
            EXPECT_EQ(run.exitCode, 1) << arguments[0] << " into " << output.what;
            EXPECT_EQ(run.standardError, output.error) << arguments[0] << " into " << output.what;
        }
    }
}

// What a walk that keeps going finds below `directory`: the full paths of the `locked`
// directories in the order the one-thread walk meets them (the system's listing order, depth
// first, pre-order), and the figures, with names beginning with "." left out and nothing counted
// below a locked directory.
struct AroundLocked {
    std::vector<std::string> order;
    std::int32_t folders = 0;
    std::int32_t files = 0;
    std::int64_t bytes = 0;
};

void WalkAroundLocked(const std::string& directory, const std::string& relative,
                      const std::set<std::string>& locked, AroundLocked& found) {
    DIR* listing = opendir((directory + relative).c_str());
    ASSERT_NE(listing, nullptr) << directory + relative;
    while (const dirent* entry = readdir(listing)) {
        const std::string path = relative + "/" + entry->d_name;
        if (entry->d_name[0] == '.') {
            continue;
        }
        if (entry->d_type != DT_DIR) {
            ++found.files;
            found.bytes += DirectorySize(directory + path);  // a file's size as well
            continue;
        }
        ++found.folders;
        if (locked.contains(path.substr(1))) {
            found.order.push_back(directory + path);
        } else {
            WalkAroundLocked(directory, path, locked, found);
        }
    }
    closedir(listing);
}

// A path as standard error shows it: quoted when it holds a line break.
std::string Shown(const std::string& path) {
    if (path.find('\n') == std::string::npos) {
        return path;
    }
    std::string quoted = "$'";
    for (const char c : path) {
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return quoted + "'";
}

// Trees with directories that may not be entered (mode 0), scanned as an ordinary user.
struct LockedTree {
    const char* what;
    std::vector<std::string> locked;
};

const LockedTree kLockedTrees[] = {
    {"one locked below the root", {"locked"}},
    {"one locked deep down", {"a/b/c/locked"}},
    {"several, side by side and deep", {"a/locked", "b/locked", "c/d/locked", "e", "c/f"}},
    {"a name with a line break", {"new\nline"}},
    // Siblings enough to be handed from thread to thread, and a chain too deep to be handed over
    // whole, locked at several depths.
    {"many siblings and a deep chain",
     {"s0/locked", "s1", "s2/t/locked", "s3/t", "s4", "s5/locked", "s6/t/u/locked", "s7",
      "s8/locked", "s9/t", "c/c/c/locked", "c/c/c/c/c/c/c/c/c/c/locked",
      "c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/locked",
      "c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/c/locked"}},
};

// Makes `tree`'s directories, each locked one holding a file and a directory, and a file beside
// each; returns what a walk around them finds.
AroundLocked MakeLockedTree(const TempTree& temp, const LockedTree& tree) {
    for (const std::string& locked : tree.locked) {
        for (std::size_t slash = 0; (slash = locked.find('/', slash)) != std::string::npos;
             ++slash) {
            if (access(temp.Path(locked.substr(0, slash)).c_str(), F_OK) != 0) {
                temp.Directory(locked.substr(0, slash));
                temp.File(locked.substr(0, slash) + "-file", 3);
            }
        }
        temp.Directory(locked);
        temp.File(locked + "/inside", 5);
        temp.Directory(locked + "/below");
    }
    temp.File("f", 7);
    for (const std::string& locked : tree.locked) {
        temp.Chmod(locked, 0);
    }
    AroundLocked found;
    WalkAroundLocked(temp.Root(), "", {tree.locked.begin(), tree.locked.end()}, found);
    return found;
}

// The exit status, standard output and standard error of korvala-scan as an ordinary user.
std::string ScanAsUser(const std::vector<std::string>& arguments) {
    const std::string program = korvala::testing::ReachableWithoutRoot(KORVALA_SCAN_PATH);
    return korvala::testing::RunInChild([&] {
        if (std::string failed = korvala::testing::DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const ProgramRun run = RunProgram(program, arguments, {});
        return std::to_string(run.exitCode) + "|" + run.standardOutput + "|" + run.standardError;
    });
}

TEST(KorvalaScanLocked, NamesTheDirectoryThatFailedTheSameWhateverTheJobs) {
    for (const LockedTree& tree : kLockedTrees) {
        TempTree temp;
        const std::vector<std::string> order = MakeLockedTree(temp, tree).order;
        ASSERT_EQ(order.size(), tree.locked.size()) << tree.what;
        for (const char* jobs : {"1", "16"}) {
            EXPECT_EQ(ScanAsUser({"-j", jobs, temp.Root()}),
                      "1||korvala-scan: " + Shown(order[0]) + ": File access denied.\n")
                << tree.what << ", jobs " << jobs;
        }
    }
}

TEST(KorvalaScanLocked, KeepingGoingNamesEveryDirectoryLeftOutInOrderAndPrintsTheResults) {
    for (const LockedTree& tree : kLockedTrees) {
        TempTree temp;
        const AroundLocked found = MakeLockedTree(temp, tree);
        ASSERT_EQ(found.order.size(), tree.locked.size()) << tree.what;
        std::string results;
        for (const std::string& line :
             ResultLines(found.folders, found.files, found.bytes, temp.Root(), Separators{})) {
            results += line + "\n";
        }
        std::string named;
        for (const std::string& path : found.order) {
            named += "korvala-scan: " + Shown(path) + ": File access denied.\n";
        }
        for (const char* jobs : {"1", "16"}) {
            EXPECT_EQ(ScanAsUser({"--keep-going", "-j", jobs, temp.Root()}),
                      "1|" + results + "|" + named)
                << tree.what << ", jobs " << jobs;
        }
    }
    // With nothing locked, keeping going changes nothing.
    TempTree open;
    open.Directory("a");
    open.File("a/b", 10);
    EXPECT_EQ(ScanAsUser({"--keep-going", "-j", "16", open.Root()}),
              "0|1 folders \n1 files 10 bytes\n0.01 kilobytes\nIn tree " + open.Root() + "\n|");
}

TEST_F(KorvalaScanTest, ProgressIntoAPipeNobodyReadsCostsNoResults) {
    // Enough entries that the progress lines are written while the walk runs, not only at its end.
    for (int i = 0; i < 2000; ++i) {
        tree_.File("many-" + std::to_string(i));
    }
    ProgramOptions unread;
    unread.standardErrorUnread = true;
    const ProgramRun run = Scan({"--progress", "--jobs", "1", tree_.Root()}, unread);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput,
              "1 folders \n2002 files 1536 bytes\n1.50 kilobytes\nIn tree " + tree_.Root() + "\n");
}

#endif

TEST_F(KorvalaScanTest, DirectoryNamedLikeAnOptionIsScannedAfterTheEndOfOptions) {
    tree_.Directory("-x");
    ProgramOptions inTree;
    inTree.workingDirectory = tree_.Root();
    const ProgramRun run = Scan({"--", "-x"}, inTree);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput,
              "0 folders \n0 files 0 bytes\n0.00 kilobytes\nIn tree " + tree_.Path("-x") + "\n");
}

TEST(KorvalaScan, AnswersHelpAndVersionOnStandardOutput) {
    const ProgramRun help = Scan({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(
        help.standardOutput.rfind(
            "Usage: korvala-scan [--progress] [--jobs N] [--keep-going] [--verbose] [DIRECTORY]\n",
            0),
        0u);
    const ProgramRun version = Scan({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.standardOutput, "korvala-scan " KORVALA_VERSION "\n");
}

TEST_F(KorvalaScanTest, VerboseAndHelpSayHowManyThreadsTheWalkTakes) {
    // All of them unless told otherwise.
    const std::string online = ThreadsText(OnlineProcessors());
    EXPECT_NE(Scan({"--help"}).standardOutput.find("one per online processor: " + online + " here"),
              std::string::npos);
    const struct {
        std::vector<std::string> jobs;
        std::string threads;
    } cases[] = {
        {{}, online}, {{"--jobs=0"}, online}, {{"-j", "1"}, "1 thread"}, {{"-j4"}, "4 threads"}};
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.jobs;
        arguments.insert(arguments.end(), {"--verbose", tree_.Root()});
        const ProgramRun run = Scan(arguments);
        EXPECT_EQ(run.exitCode, 0) << c.threads;
        EXPECT_EQ(run.standardOutput, ExpectedOutput()) << c.threads;
        const std::string said = "korvala-scan: " + c.threads + "; walk ";
        EXPECT_EQ(run.standardError.rfind(said, 0), 0u) << run.standardError;
        EXPECT_EQ(run.standardError.find('\n'), run.standardError.size() - 1) << run.standardError;
        EXPECT_NE(run.standardError.find(" s\n", said.size()), std::string::npos)
            << run.standardError;
    }
}

#ifndef _WIN32
TEST_F(KorvalaScanTest, KilobytesFollowTheSeparatorsOfTheUserLocale) {
    TempTree locales;
    if (std::system(
            ("localedef -i de_DE -f UTF-8 " + locales.Path("de_DE.UTF-8") + " >/dev/null 2>&1")
                .c_str()) != 0) {
        GTEST_SKIP() << "localedef could not build de_DE";
    }
    ProgramOptions german;
    german.environment = {"LOCPATH=" + locales.Root(), "LC_ALL=de_DE.UTF-8"};
    const ProgramRun run = Scan({tree_.Root()}, german);
    EXPECT_EQ(run.standardOutput,
              "1 folders \n2 files 1536 bytes\n1,50 kilobytes\nIn tree " + tree_.Root() + "\n");
}

TEST(ProgressPrinter, WritesNoMoreOnceStandardErrorHasFailed) {
    // In a child, whose standard error can be pointed elsewhere without harm.
    const std::string outcome = korvala::testing::RunInChild([] {
        std::signal(SIGPIPE, SIG_IGN);
        int gone[2];
        int later[2];  // not blocking, so that a printer that kept writing cannot hang the test
        if (pipe(gone) != 0 || pipe2(later, O_NONBLOCK) != 0 || dup2(gone[1], STDERR_FILENO) < 0) {
            return std::string("no pipes");
        }
        close(gone[0]);
        // Each half is more lines than one buffer holds, so each is written while it is shown.
        const auto showMany = [](ProgressPrinter& printer) {
            for (int i = 0; i < 2'000; ++i) {
                printer.Show("/a/directory/of/some/length  " + std::to_string(i) +
                             "  files and folders    Size: 123456");
            }
        };
        {
            OutputStream errors(OutputStream::Stream::StandardError);
            ProgressPrinter printer(errors);
            showMany(printer);  // the reader is gone: this fails
            // Standard error now leads to a reader; a printer that had not given up would write
            // the rest there.
            if (dup2(later[1], STDERR_FILENO) < 0) {
                return std::string("dup2 failed");
            }
            showMany(printer);
        }
        char byte;
        const ssize_t got = read(later[0], &byte, 1);
        return got > 0 ? std::string("written after the failure") : std::string("nothing");
    });
    EXPECT_EQ(outcome, "nothing");
}

TEST(ProgressPrinter, OffATerminalWritesAPeriodicLineWhenItIsShownAndHoldsALinePerEntry) {
    const struct {
        ProgressPace pace;
        const char* beforeFinish;
    } cases[] = {
        {ProgressPace::Periodic, "/a  1  files and folders\n"},
        {ProgressPace::EveryEntry, ""},
    };
    for (const auto& c : cases) {
        const std::string outcome = korvala::testing::RunInChild([&] {
            int lines[2];
            if (pipe2(lines, O_NONBLOCK) != 0 || dup2(lines[1], STDERR_FILENO) < 0) {
                return std::string("no pipe");
            }
            const auto readAll = [&] {
                std::string text;
                char buffer[256];
                for (ssize_t got; (got = read(lines[0], buffer, sizeof buffer)) > 0;) {
                    text.append(buffer, static_cast<std::size_t>(got));
                }
                return text;
            };
            OutputStream errors(OutputStream::Stream::StandardError);
            ProgressPrinter printer(errors, c.pace);
            printer.Show("/a  1  files and folders");
            const std::string before = readAll();
            printer.Show("/a  2  files and folders");
            printer.Finish();
            return before + "|" + readAll();
        });
        EXPECT_EQ(outcome, std::string(c.beforeFinish) + "|" +
                               (c.beforeFinish[0] == '\0' ? "/a  1  files and folders\n" : "") +
                               "/a  2  files and folders\n");
    }
}

// The exit status, the results and the last two lines on standard error (the last progress line
// and the message) of a scan with `jobs`.
std::string EndOfScan(const std::string& program, const TempTree& tree, const std::string& jobs) {
    const ProgramRun run = RunProgram(program, {"--progress", "--jobs", jobs, tree.Root()}, {});
    const std::string& errors = run.standardError;
    std::size_t start = errors.size();
    for (int newlines = 0; start > 0 && newlines < 3; --start) {
        newlines += errors[start - 1] == '\n' ? 1 : 0;
    }
    return "exit=" + std::to_string(run.exitCode) + " output=" + run.standardOutput +
           " errors ending=" + errors.substr(start == 0 ? 0 : start + 1);
}

TEST(KorvalaScan, TwoUnenterableDirectoriesEndTheScanAlikeWhateverTheJobs) {
    // Which of the two a worker meets first is chance; what the user sees is not.
    TempTree tree;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        tree.Directory(name);
        for (int i = 0; i < 20; ++i) {
            tree.File(std::string(name) + "/" + std::to_string(i), i);
        }
    }
    tree.Chmod("b", 0);
    tree.Chmod("e", 0);
    tree.Chmod("", 0755);
    const std::string program = korvala::testing::ReachableWithoutRoot(KORVALA_SCAN_PATH);
    const std::string summary = korvala::testing::RunInChild([&] {
        if (std::string failed = korvala::testing::DropRootPrivileges(); !failed.empty()) {
            return failed;
        }
        const std::string one = EndOfScan(program, tree, "1");
        for (int run = 0; run < 5; ++run) {
            if (const std::string many = EndOfScan(program, tree, "16"); many != one) {
                return "--jobs 1: " + one + "\n--jobs 16: " + many;
            }
        }
        return "same " + one;
    });
    EXPECT_EQ(summary.rfind("same exit=1 output= errors ending=" + tree.Root() + "  ", 0), 0u)
        << summary;
    EXPECT_NE(summary.find("File access denied.\n"), std::string::npos) << summary;
}

#else

TEST_F(KorvalaScanTest, DirectoryNamedOutsideTheAnsiCodePageIsScannedAndNamedInUtf8) {
    const std::string name = "\u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c \u2603";
    tree_.Directory(name);
    tree_.File(name + "/\u0444\u0430\u0439\u043b", 100);
    const ProgramRun run = Scan({tree_.Path(name)});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput,
              "0 folders \n1 files 100 bytes\n0.10 kilobytes\nIn tree " + tree_.Path(name) + "\n");
}

TEST_F(KorvalaScanTest, DirectoryFartherDownThanMaxPathIsScannedAndNamedInFull) {
    // Windows takes no current directory this long: the root is named without being entered.
    const std::string name(30, 'n');
    tree_.Chain("", 12, 7, name);
    std::string deep = tree_.Root();
    for (int level = 0; level < 10; ++level) {
        deep += "\\" + name;
    }
    for (const char* jobs : {"1", "4"}) {
        const ProgramRun run = Scan({"--jobs", jobs, deep + "\\"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(run.standardOutput,
                  "2 folders \n3 files 21 bytes\n0.02 kilobytes\nIn tree " + deep + "\n");
    }
}

TEST_F(KorvalaScanTest, KilobytesFollowTheSeparatorsOfTheRegionalSettings) {
    // Under Wine the regional settings follow the Linux locale of the process: CTest runs this
    // case once more on its own under a German one that the build compiled.
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr || std::string(locale) != "de_DE.UTF-8") {
        GTEST_SKIP() << "runs under the German regional settings only";
    }
    // Wine shows Linux's root as drive Z:.
    const char* locales = std::getenv("LOCPATH");
    std::string compiled = std::string("Z:") + (locales != nullptr ? locales : "") + "/de_DE.UTF-8";
    for (char& c : compiled) {
        c = c == '/' ? '\\' : c;
    }
    if (GetFileAttributesW(korvala::WideFromUtf8(compiled).c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "localedef could not build de_DE";
    }
    EXPECT_EQ(ReadLocaleSeparators(), (Separators{",", "."}));
    const ProgramRun run = Scan({tree_.Root()});
    EXPECT_EQ(run.standardOutput,
              "1 folders \n2 files 1536 bytes\n1,50 kilobytes\nIn tree " + tree_.Root() + "\n");
}

#endif

TEST(FitToWidth, KeepsTheEndOfALineThatIsTooWideInTheColumnsItTakes) {
    const struct {
        const char* line;
        std::size_t columns;
        const char* fitted;
    } cases[] = {
        {"/data  7  files", 20, "/data  7  files"},
        {"/data  7  files", 15, "/data  7  files"},
        {"/data  7  files", 10, "\u2026 7  files"},
        {"/\u00e4\u00f6\u00fc  1", 5, "\u2026\u00fc  1"},  // characters, not bytes
        {"abc", 1, "abc"},                                 // too narrow to fit anything sensibly
        // Columns, not characters: each of these takes two.
        {"/\u65e5\u672c  1", 8, "/\u65e5\u672c  1"},
        {"/\u65e5\u672c\u8a9e  1", 8, "\u2026\u672c\u8a9e  1"},
        {"/\u65e5\u672c\u8a9e  1", 7, "\u2026\u8a9e  1"},  // a column short, not half a character
        {"/\U0001f600\U0001f600  1", 6, "\u2026\U0001f600  1"},
#ifndef _WIN32
        // A combining mark takes no column of its own, and never begins what is kept.
        {"/xe\u0301  1", 5, "\u2026e\u0301  1"},
        {"/\u65e5\u0301  1", 5, "\u2026  1"},
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitToWidth(c.line, c.columns), c.fitted) << c.line << " in " << c.columns;
        EXPECT_LE(DisplayColumns(FitToWidth(c.line, c.columns)),
                  std::max<std::size_t>(c.columns, 3))
            << c.line << " in " << c.columns;
    }
}

TEST(ShownPath, QuotesOnlyAPathThatWouldActOnTheTerminal) {
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/a/x", "/home/a/x"},
        {"/a b/\u00e4 'q' \\n", "/a b/\u00e4 'q' \\n"},  // blanks, quotes, backslashes as they are
        {"/a\nb", "$'/a\\nb'"},
        {"/a\tb\\c'd\r", "$'/a\\tb\\\\c\\'d\\r'"},  // once quoted, \\ and ' are escaped too
        {"/a\x1b[31mred", "$'/a\\x1b[31mred'"},     // two digits, whatever follows
        {"/a\x7f", "$'/a\\x7f'"},
        {"/a\u009b2J", "$'/a\\xc2\\x9b2J'"},  // a C1 control in UTF-8
        {"/a\u00a0", "/a\u00a0"},             // the next character is not one
        {"", "''"},                           // the empty path given
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownPath(c.path), c.shown) << c.path;
    }
}

TEST(DisplayColumns, CountsTheColumnsATerminalShows) {
    const struct {
        const char* text;
        std::size_t columns;
    } cases[] = {
        {"", 0},
        {"/data  7", 8},
        {"\u00e4\u00df", 2},  // Latin letters of two bytes
        {"\u65e5\u672c", 4},  // CJK ideographs
        {"\uff21\uff22", 4},  // fullwidth forms
        {"\u3042", 2},        // kana
        {"\U0001f600", 2},    // an emoji past the first plane
        {"\u2026", 1},        // the ellipsis that FitToWidth puts in front
        {"\xff", 1},          // a byte that begins no character: one replacement character
        {"a\xe6\x97", 3},     // a cut sequence: each byte one
#ifdef _WIN32
        {"e\u0301", 2},  // a console may give a combining mark a cell of its own
#else
        {"e\u0301", 1},  // a combining mark joins the character before it
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayColumns(c.text), c.columns) << c.text;
    }
}

}  // namespace
}  // namespace korvala::cli
