// How korvala-scan names the root it was given: by the path given, links and all, as `pwd` does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scan_texts.h"
#include "core/separators.h"
#include "tests/support/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace korvala::cli {
namespace {

using korvala::testing::ProgramOptions;
using korvala::testing::ProgramRun;
using korvala::testing::RunProgram;
using korvala::testing::TempTree;

// Builds the whole standard output expected of a run: every line ResultLines gives for these
// figures, each ended by a newline. The root itself is not among the folders, so "real", holding
// only sub/f, is 1 folder, 1 file and 5 bytes.
std::string Results(std::int32_t folders, std::int32_t files, std::int64_t bytes,
                    const std::string& root) {
    std::string text;
    for (const std::string& line : ResultLines(folders, files, bytes, root, Separators{})) {
        text += line + "\n";
    }
    return text;
}

TEST(KorvalaScanRoot, IsNamedByThePathGivenWhereThatLeadsToTheDirectoryEntered) {
    TempTree tree;
    tree.Directory("real");
    tree.Directory("real/sub");
    tree.File("real/sub/f", 5);
    tree.Directory("deep");
    tree.Directory("deep/real2");
    tree.File("deep/real2/g", 7);
    tree.Directory("other");
    tree.Symlink("real", "link");
    tree.Symlink("deep/real2", "link2");
    const std::string real = Results(1, 1, 5, tree.Path("real"));
    const std::string& top = tree.Root();
    // The figures tell which directory was entered, the path how it was named. "real" gives 1
    // folder and 5 bytes, "real/sub" no folder and 5 bytes, "deep" 1 folder and 7 bytes, so a
    // wrong turn at a ".." shows even where the printed name looks right.
    const struct {
        std::string root;
        std::string workingDirectory;  // empty: the test's own
        std::string pwd;               // PWD=value, or PWD alone to leave it unset
        std::string output;
    } cases[] = {
        // Absolute: the link's path, "." and ".." folded by name.
        {top + "/link", "", "", Results(1, 1, 5, top + "/link")},
        {top + "/link/", "", "", Results(1, 1, 5, top + "/link")},
        {top + "/./link//sub/..", "", "", Results(1, 1, 5, top + "/link")},
        {top + "/real/../link/sub", "", "", Results(0, 1, 5, top + "/link/sub")},
        // link2/.. is the parent of link2's target, not the tree: named as the system names it.
        {top + "/link2/..", "", "", Results(1, 1, 7, top + "/deep")},
        // Relative: against $PWD where it names the current directory, links and all.
        {"link", top, "PWD=" + top, Results(1, 1, 5, top + "/link")},
        {".", top + "/real", "PWD=" + top + "/link", Results(1, 1, 5, top + "/link")},
        {"sub", top + "/real", "PWD=" + top + "/link", Results(0, 1, 5, top + "/link/sub")},
        {"sub/..", top + "/real", "PWD=" + top + "/link", Results(1, 1, 5, top + "/link")},
        {"../link2/..", top + "/real", "PWD=" + top + "/link", Results(1, 1, 7, top + "/deep")},
        // A $PWD that is not the current directory is not taken: the system's name is.
        {".", top + "/real", "PWD=" + top + "/other", real},
        {".", top + "/real", "PWD=" + top + "/gone", real},
        {".", top + "/real", "PWD=link", real},
        {".", top + "/real", "PWD", real},
        {"../real", top + "/link", "PWD=" + top + "/other", real},
    };
    for (const auto& c : cases) {
        ProgramOptions options;
        options.workingDirectory = c.workingDirectory;
        // Rows with an absolute root leave the environment options as they are, since $PWD matters
        // only to a relative root.
        if (!c.pwd.empty()) {
            options.environment = {c.pwd};
        }
        // The name must not depend on how many jobs share the walk, so each row runs with one and
        // with several.
        for (const char* jobs : {"1", "4"}) {
            const ProgramRun run = RunProgram(KORVALA_SCAN_PATH, {"-j", jobs, c.root}, options);
            EXPECT_EQ(run.exitCode, 0) << c.root << " in " << c.pwd << ", jobs " << jobs;
            EXPECT_EQ(run.standardOutput, c.output)
                << c.root << " in " << c.pwd << ", jobs " << jobs;
            EXPECT_EQ(run.standardError, "") << c.root << " in " << c.pwd << ", jobs " << jobs;
        }
    }
}

TEST(KorvalaScanRoot, ErrorsBelowARootGivenThroughALinkNameTheLinksPath) {
    TempTree tree;
    tree.Directory("real");
    tree.Directory("real/locked");
    tree.File("real/f", 3);
    tree.Symlink("real", "link");
    // Mode 0 makes the directory unreadable to an ordinary user. Root passes over permission bits,
    // so the runs below need its privileges dropped first.
    tree.Chmod("real/locked", 0);
    const std::string named =
        "korvala-scan: " + tree.Path("link/locked") + ": File access denied.\n";
    // The privileges are dropped in a child, so the test process keeps its own for what follows.
    // The child's findings come back as one string.
    const std::string outcome = korvala::testing::RunInChild([&] {
        if (std::string failed = korvala::testing::DropRootPrivileges(); !failed.empty()) {
            // The reason for a failed drop becomes the outcome, so the comparison at the end fails
            // and prints it.
            return failed;
        }
        std::string seen;
        for (const char* jobs : {"1", "16"}) {
            for (const bool keepGoing : {false, true}) {
                std::vector<std::string> arguments = {"-j", jobs, tree.Path("link")};
                if (keepGoing) {
                    arguments.insert(arguments.begin(), "--keep-going");
                }
                const ProgramRun run = RunProgram(KORVALA_SCAN_PATH, arguments);
                // Each run adds its exit code, output and errors, parted by "|". The order is that
                // of the loops: for each job count, first the run that stops, then the one that
                // keeps going.
                seen += std::to_string(run.exitCode) + "|" + run.standardOutput + "|" +
                        run.standardError;
            }
        }
        return seen;
    });
    // Keeping going still exits with 1, but prints the totals: the locked directory counts as a
    // folder, and f gives 1 file of 3 bytes. A run that stops prints no totals, hence the empty
    // middle field in "1||".
    const std::string keptGoing = "1|" + Results(1, 1, 3, tree.Path("link")) + "|" + named;
    EXPECT_EQ(outcome, "1||" + named + keptGoing + "1||" + named + keptGoing);
}

}  // namespace
}  // namespace korvala::cli
