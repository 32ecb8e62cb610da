// The breakdown's options as the command line reads them, and the lines --top and --depth print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/breakdown_report.h"
#include "cli/command_line.h"
#include "cli/failure_text.h"
#include "core/breakdown/depth_lines.h"
#include "core/breakdown/largest_entries.h"
#include "tests/support/run_program.h"

namespace korvala::cli {
namespace {

// Puts a program name in front, as argv[0] would hold. The pointers refer to strings in
// `arguments`, which must not change once they are collected.
CommandLine Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "korvala-scan");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Covers values given as the next argument, after an equals sign and, for -o, attached to the
// letter.
TEST(BreakdownOptions, ReadsEveryFormOfEachOption) {
    const CommandLine all = Parse(
        {"--export", "a.json", "--top", "5", "--depth=2", "--all", "-x", "--disk-usage", "dir"});
    EXPECT_EQ(all.breakdown.exportFile, "a.json");
    EXPECT_EQ(all.breakdown.top, 5U);
    EXPECT_EQ(all.breakdown.depth, 2U);
    EXPECT_EQ(all.breakdown.counting,
              (CountingRule{.allNames = true, .oneFileSystem = true, .diskUsage = true}));
    // The flags just before it take no value, so "dir" is left over as the directory to scan.
    EXPECT_EQ(all.directory, "dir");
    EXPECT_EQ(Parse({"-o", "-"}).breakdown.exportFile, "-");
    EXPECT_EQ(Parse({"-ob.json"}).breakdown.exportFile, "b.json");
    EXPECT_EQ(Parse({"--export=c.json"}).breakdown.exportFile, "c.json");
    EXPECT_EQ(Parse({"--one-file-system"}).breakdown.counting, CountingRule{.oneFileSystem = true});
    // The largest count accepted; the next test shows that one more is refused.
    EXPECT_EQ(Parse({"--top=1000000", "--depth", "1"}).breakdown.top, 1'000'000U);
    const CommandLine none = Parse({"dir"});
    EXPECT_FALSE(none.breakdown.ReportsEntries());
    EXPECT_EQ(none.breakdown.counting, CountingRule{});
}

// Zero, a negative number, trailing characters, an empty value and a missing one are each refused.
// "--top5" fails too: a long option needs a space or an equals sign before its value.
TEST(BreakdownOptions, MissingOrBadValuesAreWrongUsage) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--top", "0"},
                                               {"--top", "1000001"},
                                               {"--top=x"},
                                               {"--top"},
                                               {"--depth", "0"},
                                               {"--depth=-1"},
                                               {"--depth", "2x"},
                                               {"--export"},
                                               {"-o"},
                                               {"--export="},
                                               {"--top5"}}) {
        EXPECT_THROW(Parse(arguments), UsageError) << arguments[0];
    }
}

// The tree is a root holding one directory, which holds one file of 7 bytes. File and directory
// tie at 7, and the file comes first. The numbers after the size count files and then folders: the
// root has 1 and 1, the directory 1 and 0.
TEST(BreakdownReport, WritesKindNumbersAndPathSeparatedByTabsLargestFirst) {
    LargestEntries largest(2, false);
    DepthLines depth(1, false);
    EntryFacts root;
    root.name = "/r";
    root.kind = EntryKind::Directory;
    EntryFacts sub = root;
    // The tab would split a column if written raw, so paths through this directory come out
    // quoted, while the root's stays plain.
    sub.name = "s\tub";
    EntryFacts file;
    file.name = "$'f";
    file.apparentSize = 7;
    // Both sinks get the same stream, with a LeaveDirectory for each directory entered, the root
    // included.
    for (EntrySink* sink : std::vector<EntrySink*>{&largest, &depth}) {
        sink->EnterDirectory(root);
        sink->EnterDirectory(sub);
        sink->Entry(file);
        sink->LeaveDirectory();
        sink->LeaveDirectory();
    }
    EXPECT_EQ(BreakdownReport(&largest, &depth),
              "file\t7\t$'/r/s\\tub/$\\'f'\n"
              "dir\t7\t1\t0\t$'/r/s\\tub'\n"
              "depth\t7\t1\t1\t/r\n"
              "depth\t7\t1\t0\t$'/r/s\\tub'\n");
    // A null sink adds no lines, so a report without either is empty.
    EXPECT_EQ(BreakdownReport(nullptr, nullptr), "");
}

// A plain path that starts with a dollar sign and a quote would read as a quoted one, so it is
// quoted itself; "$x" lacks the quote and stays as it is.
TEST(ListedPath, QuotesWhatShownPathQuotesAndAPathThatBeginsAsQuotingDoes) {
    const struct {
        const char* path;
        const char* listed;
    } cases[] = {
        {"/home/a/x", "/home/a/x"},
        {"/a\tb", "$'/a\\tb'"},
        {"$'x'", "$'$\\'x\\''"},
        {"/a/$'x", "/a/$'x"},  // only at the start would a reader take it for quoting
        {"$x", "$x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListedPath(c.path), c.listed) << c.path;
    }
}

// Runs the real program, since the variable comes from its environment. The empty standard output
// shows that the bad value is refused before any of the export is written.
TEST(KorvalaScanExport, SourceDateEpochThatIsNotANumberIsWrongUsage) {
    testing::ProgramOptions options;
    options.environment = {"SOURCE_DATE_EPOCH=yesterday"};
    const testing::ProgramRun run =
        testing::RunProgram(KORVALA_SCAN_PATH, {"-o", "-", "."}, options);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardOutput, "");
    // Only the first line is compared, so whatever follows the message may change freely.
    EXPECT_EQ(run.standardError.substr(0, run.standardError.find('\n')),
              "korvala-scan: SOURCE_DATE_EPOCH must be a number of seconds, not 'yesterday'");
}

}  // namespace
}  // namespace korvala::cli
