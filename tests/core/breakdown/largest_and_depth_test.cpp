// The largest entries and the depth lines, from recorded streams: what they rank and keep, ties,
// the disk-usage rule, and directories counted but not entered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/breakdown/depth_lines.h"
#include "core/breakdown/fan_out_sink.h"
#include "core/breakdown/largest_entries.h"
#include "tests/core/recorded_stream.h"

namespace korvala {
namespace {

using testing::Enter;
using testing::File;
using testing::Leave;
using testing::RecordedCall;
using testing::Replay;

// /r: a 5, b/ (c 7, d/ (e 7), f 2), g/ (unreadable), .h (not counted), i 7 (a later link)
std::vector<RecordedCall> Stream() {
    // Made as a single entry and then turned into a directory: the walk could not enter it, so no
    // Leave follows. Its own 4096 bytes must not show up in the figures, which count what lies
    // below a directory.
    RecordedCall unreadable = File("g", 4096);
    unreadable.facts.kind = EntryKind::Directory;
    unreadable.facts.mark = EntryMark::Unreadable;
    RecordedCall hidden = File(".h", 0);
    hidden.facts.mark = EntryMark::NotCounted;
    hidden.facts.bytesCounted = false;
    RecordedCall later = File("i", 7);
    // Still a file to be counted and ranked, but with 0 bytes, as an earlier link has already
    // brought them.
    later.facts.bytesCounted = false;
    // Below /r this makes 5 files (a, c, e, f, i), 3 folders (b, d, g) and 5 + 7 + 7 + 2 = 21
    // bytes; .h adds to none of these.
    return {Enter("/r"),  File("a", 5), Enter("b"), File("c", 7), Enter("d"), File("e", 7), Leave(),
            File("f", 2), Leave(),      unreadable, hidden,       later,      Leave()};
}

std::vector<std::string> Paths(const std::vector<RankedEntry>& ranked) {
    std::vector<std::string> paths;
    paths.reserve(ranked.size());
    for (const RankedEntry& entry : ranked) {
        paths.push_back(std::to_string(entry.bytes) + " " + entry.path);
    }
    return paths;
}

TEST(LargestEntries, RanksFilesAndDirectoriesLargestFirstTiesInWalkOrder) {
    struct Case {
        std::size_t count;
        bool diskUsage;
        std::vector<std::string> files;
        std::vector<std::string> directories;
    };
    // /r/b holds 7 + 7 + 2 = 16 bytes. The root is left out of the ranking, or its 21 would lead
    // every list of directories. By disk usage each small file takes 4096, so b has 12288, and the
    // files tie: the two met first, a and c, are kept.
    const Case cases[] = {
        {1, false, {"7 /r/b/c"}, {"16 /r/b"}},
        {2, false, {"7 /r/b/c", "7 /r/b/d/e"}, {"16 /r/b", "7 /r/b/d"}},
        {10,
         false,
         {"7 /r/b/c", "7 /r/b/d/e", "5 /r/a", "2 /r/b/f", "0 /r/i"},
         {"16 /r/b", "7 /r/b/d", "0 /r/g"}},
        {2, true, {"4096 /r/a", "4096 /r/b/c"}, {"12288 /r/b", "4096 /r/b/d"}},
    };
    for (const Case& c : cases) {
        LargestEntries largest(c.count, c.diskUsage);
        Replay(Stream(), largest);
        EXPECT_EQ(Paths(largest.Files()), c.files) << c.count << " " << c.diskUsage;
        EXPECT_EQ(Paths(largest.Directories()), c.directories) << c.count << " " << c.diskUsage;
    }
    LargestEntries one(1, false);
    Replay(Stream(), one);
    // The figures are bytes, files and folders: c, e and f make 3 files, and d is the one folder.
    EXPECT_EQ(one.Directories()[0].below, (SubtreeFigures{16, 3, 1}));
}

// Both x and y hold 3 bytes. The walk leaves y first, so its total is known first, yet with room
// for one entry it is x, entered earlier, that must remain.
TEST(LargestEntries, DirectoryTiedWithAnEntryBelowItComesFirstAsTheWalkMetItFirst) {
    LargestEntries largest(1, false);
    Replay({Enter("/r"), Enter("x"), Enter("y"), File("f", 3), Leave(), Leave(), Leave()}, largest);
    EXPECT_EQ(Paths(largest.Directories()), std::vector<std::string>{"3 /r/x"});
}

TEST(DepthLines, GivesEveryDirectoryDownToTheDepthParentFirstWithWhatLiesBelow) {
    // Renders each line as bytes, files, folders and path, so that a whole listing compares as
    // plain strings.
    auto lines = [](std::size_t depth) {
        DepthLines depthLines(depth, false);
        Replay(Stream(), depthLines);
        std::vector<std::string> text;
        text.reserve(depthLines.Lines().size());
        for (const DepthLine& line : depthLines.Lines()) {
            text.push_back(std::to_string(line.below.fileBytes) + " " +
                           std::to_string(line.below.files) + " " +
                           std::to_string(line.below.folders) + " " + line.path);
        }
        return text;
    };
    EXPECT_EQ(lines(0), std::vector<std::string>{"21 5 3 /r"});
    // The depth limits which directories are listed, not what they count: b keeps the 7 bytes of
    // d, which has no line of its own here. The unreadable g is listed with zeros though it was
    // never entered.
    EXPECT_EQ(lines(1), (std::vector<std::string>{"21 5 3 /r", "16 3 1 /r/b", "0 0 0 /r/g"}));
    // d comes between b and g, as the walk met it, rather than after all the directories of the
    // level above.
    EXPECT_EQ(lines(2),
              (std::vector<std::string>{"21 5 3 /r", "16 3 1 /r/b", "7 1 0 /r/b/d", "0 0 0 /r/g"}));
}

// Each sink must receive every call in its original order, so both recordings are compared with
// the stream itself.
TEST(FanOutSink, FeedsEverySinkTheSameStream) {
    testing::RecordingSink first;
    testing::RecordingSink second;
    FanOutSink both({&first, &second});
    Replay(Stream(), both);
    EXPECT_EQ(testing::Describe(first.calls), testing::Describe(Stream()));
    EXPECT_EQ(testing::Describe(second.calls), testing::Describe(Stream()));
}

// A root of "/" already ends in the separator, and adding another would give "//etc". PathOf names
// an entry in the open directory without entering it; Path names the open directory itself, so
// both ways of joining are checked.
TEST(SubtreeTotals, RootOfSlashJoinsNamesWithOneSlash) {
    SubtreeTotals totals(false);
    EntryFacts root;
    root.name = "/";
    totals.Enter(root);
    EXPECT_EQ(totals.PathOf("etc"), "/etc");
    EntryFacts etc;
    etc.name = "etc";
    etc.kind = EntryKind::Directory;
    totals.Enter(etc);
    EXPECT_EQ(totals.Path(), "/etc");
}

}  // namespace
}  // namespace korvala
