/*
 * Checks which argument lists ParseDesktopCommandLine accepts, what it makes of them, and which it
 * refuses with a UsageError. Two tables drive most of it: an accepted row gives the expected job
 * count, directory and toolkit options, a refused one the exact message. Every list goes through
 * Parse, which hands over the same toolkit options each time. Help and version have a test of
 * their own, because the accepted rows expect both to be false.
 */
#include "ui/shared/desktop_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvala {
namespace {

// The flag tells whether the option takes a value: "-platform offscreen" is kept as a pair, while
// "-reverse=1" is refused because reverse takes none.
constexpr ToolkitOption kToolkit[] = {{"platform", true}, {"reverse", false}};

DesktopCommandLine Parse(std::vector<const char*> arguments) {
    // Index 0 stands for the program's name, as in main's argv, and is not read as a directory.
    // The vector is a copy, so the row itself stays as it was.
    arguments.insert(arguments.begin(), "korvala");
    return ParseDesktopCommandLine(static_cast<int>(arguments.size()), arguments.data(), kToolkit);
}

struct Accepted {
    // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<const char*> arguments;
    // 0 stands both for no count given and for an explicit "-j0".
    unsigned jobs;
    std::optional<std::string> directory;
    std::vector<std::string> toolkitArguments;
};

class DesktopCommandLineAccepts : public ::testing::TestWithParam<Accepted> {};

// Every form of the job count korvala-scan reads, a directory anywhere among the options, and
// the toolkit's options kept in order for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopCommandLineAccepts,
    ::testing::Values(Accepted{"Nothing", {}, 0, std::nullopt, {}},
                      Accepted{"JobsApart", {"--jobs", "4"}, 4, std::nullopt, {}},
                      Accepted{"JobsJoined", {"--jobs=1"}, 1, std::nullopt, {}},
                      Accepted{"ShortApart", {"-j", "1024"}, 1024, std::nullopt, {}},
                      Accepted{"ShortJoined", {"-j0"}, 0, std::nullopt, {}},
                      Accepted{"LastJobsCount", {"-j2", "-j", "3"}, 3, std::nullopt, {}},
                      Accepted{"DirectoryAfterJobs", {"-j", "1", "/tmp"}, 1, "/tmp", {}},
                      Accepted{"DirectoryBeforeJobs", {"/tmp", "--jobs=16"}, 16, "/tmp", {}},
                      Accepted{"DashDirectoryAfterTheEnd", {"--", "-j3"}, 0, "-j3", {}},
                      Accepted{"LoneDashIsADirectory", {"-"}, 0, "-", {}},
                      Accepted{"ToolkitOptions",
                               {"-platform", "offscreen", "--reverse", "d", "--platform=xcb"},
                               0,
                               "d",
                               {"-platform", "offscreen", "--reverse", "--platform=xcb"}}),
    [](const auto& info) { return info.param.name; });

TEST_P(DesktopCommandLineAccepts, Case) {
    const DesktopCommandLine commandLine = Parse(GetParam().arguments);
    EXPECT_EQ(commandLine.jobs, GetParam().jobs);
    EXPECT_EQ(commandLine.directory, GetParam().directory);
    EXPECT_EQ(commandLine.toolkitArguments, GetParam().toolkitArguments);
    EXPECT_FALSE(commandLine.help);
    EXPECT_FALSE(commandLine.version);
}

TEST(DesktopCommandLine, ReadsHelpAndVersion) {
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
}

struct Refused {
    const char* name;
    std::vector<const char*> arguments;
    // Quotes only the count, not the option it was joined to: "-j4x" is reported as '4x' and
    // "--jobs=" as ''.
    const char* message;
};

class DesktopCommandLineRefuses : public ::testing::TestWithParam<Refused> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopCommandLineRefuses,
    ::testing::Values(
        Refused{"JobsPastTheMost",
                {"--jobs", "1025"},
                "the number of jobs must be from 0 to 1024, not '1025'"},
        Refused{
            "NegativeJobs", {"-j", "-1"}, "the number of jobs must be from 0 to 1024, not '-1'"},
        Refused{"JobsNotANumber", {"-j4x"}, "the number of jobs must be from 0 to 1024, not '4x'"},
        Refused{"EmptyJobs", {"--jobs="}, "the number of jobs must be from 0 to 1024, not ''"},
        Refused{"JobsWithoutNumber", {"-j"}, "option '-j' needs a number"},
        Refused{"UnknownOption", {"--progress"}, "unknown option '--progress'"},
        Refused{"ToolkitFlagWithValue", {"-reverse=1"}, "unknown option '-reverse=1'"},
        Refused{"ToolkitOptionWithoutValue", {"-platform"}, "option '-platform' needs a value"},
        Refused{"TwoDirectories", {"a", "b"}, "only one directory can be given"}),
    [](const auto& info) { return info.param.name; });

TEST_P(DesktopCommandLineRefuses, Case) {
    try {
        Parse(GetParam().arguments);
        // Reached only when nothing was thrown; without it, a list accepted by mistake would pass
        // unnoticed.
        ADD_FAILURE() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

}  // namespace
}  // namespace korvala
