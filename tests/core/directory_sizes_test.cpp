#include "core/directory_sizes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/current_directory.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using Status = SizeLookup::Status;

#ifdef _WIN32
const std::string Root = "C:\\data";
std::string Below(const std::string& relative) {
    std::string path = Root + "\\" + relative;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}
#else
const std::string Root = "/data";
std::string Below(const std::string& relative) {
    return Root + "/" + relative;
}
#endif

// Plays a walk's calls into a sink, as a walk makes them, from a short script.
class Stream {
public:
    explicit Stream(EntrySink& sink) : sink_(sink) {}

    Stream& Enter(const std::string& name, std::uint64_t inode = 0, std::uint32_t fileSystem = 0) {
        sink_.EnterDirectory(EntryFacts{.name = name,
                                        .kind = EntryKind::Directory,
                                        .inode = inode,
                                        .fileSystem = fileSystem,
                                        .bytesCounted = false});
        return *this;
    }
    Stream& File(const std::string& name, std::int64_t size, std::int64_t allocated = 0,
                 bool bytesCounted = true) {
        sink_.Entry(EntryFacts{.name = name,
                               .apparentSize = size,
                               .allocatedSize = allocated,
                               .bytesCounted = bytesCounted});
        return *this;
    }
    Stream& Other(const std::string& name, std::int64_t size) {
        sink_.Entry(EntryFacts{.name = name, .kind = EntryKind::Other, .apparentSize = size});
        return *this;
    }
    Stream& Marked(const std::string& name, EntryMark mark, EntryKind kind = EntryKind::Directory) {
        sink_.Entry(EntryFacts{.name = name,
                               .kind = kind,
                               .mark = mark,
                               .apparentSize = mark == EntryMark::NotCounted ? 0 : 4096,
                               .bytesCounted = mark != EntryMark::NotCounted});
        return *this;
    }
    Stream& Leave() {
        sink_.LeaveDirectory();
        return *this;
    }

private:
    EntrySink& sink_;
};

// A tree as a walk reports it, with the figures `korvala-scan --depth` gives for it:
//
//   data            1000+50+7 + 300+200 + 40 = 1597 bytes, 6 files, 6 folders
//     a.txt 1000, link 7 (a symbolic link counts as a file), .profile (not counted)
//     src           300+200+40 = 540, 3 files, 2 folders (lib, proc)
//       main.c 300
//       lib         200+40 = 240, 2 files, 0 folders
//         x.o 200, y.o 40
//       proc (a pseudo file system: counted, not entered)
//     b             50, 1 file, 0 folders
//       f 50
//     loop (back into the tree), .cache (not counted)
//     empty         0, 0, 0
void PlayTree(EntrySink& sink) {
    Stream(sink)
        .Enter(Root, 1)
        .File("a.txt", 1000)
        .Other("link", 7)
        .Marked(".profile", EntryMark::NotCounted, EntryKind::File)
        .Enter("src", 2)
        .File("main.c", 300)
        .Enter("lib", 3)
        .File("x.o", 200)
        .File("y.o", 40)
        .Leave()
        .Marked("proc", EntryMark::PseudoFileSystem)
        .Leave()
        .Enter("b", 4)
        .File("f", 50)
        .Leave()
        .Marked("loop", EntryMark::Loop)
        .Marked(".cache", EntryMark::NotCounted)
        .Enter("empty", 5)
        .Leave()
        .Leave();
}

TEST(DirectorySizes, GiveEachDirectoryItsSubtreesFiguresAsTheDepthLinesCountThem) {
    DirectorySizes sizes;
    PlayTree(sizes);
    ASSERT_TRUE(sizes.Whole());
    EXPECT_EQ(sizes.Root(), Root);

    struct Case {
        std::string path;
        DirectoryFigures figures;
        std::uint64_t inode;
    };
    const std::vector<Case> cases = {
        {Root, {1597, 6, 6, 1007}, 1},           {Below("src"), {540, 3, 2, 300}, 2},
        {Below("src/lib"), {240, 2, 0, 240}, 3}, {Below("b"), {50, 1, 0, 50}, 4},
        {Below("empty"), {0, 0, 0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SizeLookup found = sizes.Find(c.path);
        EXPECT_EQ(found.status, Status::Sized);
        EXPECT_EQ(found.figures, c.figures);
        EXPECT_EQ(found.inode, c.inode);
    }
}

TEST(DirectorySizes, SayWhyAPathHasNoFigures) {
    DirectorySizes sizes;
    PlayTree(sizes);

    struct Case {
        std::string path;
        Status status;
        EntryMark mark;
    };
    const std::vector<Case> cases = {
        {Below("src/proc"), Status::NotEntered, EntryMark::PseudoFileSystem},
        {Below("loop"), Status::NotEntered, EntryMark::Loop},
        {Below(".cache"), Status::NotEntered, EntryMark::NotCounted},
        // A file, a link, a name made since the scan, and what is inside a directory not entered.
        {Below("a.txt"), Status::NotInScan, EntryMark::None},
        {Below("link"), Status::NotInScan, EntryMark::None},
        {Below("new"), Status::NotInScan, EntryMark::None},
        {Below("src/proc/self"), Status::NotInScan, EntryMark::None},
        // Above the root, beside it, and a name that only begins as the root's does.
        {"/", Status::Outside, EntryMark::None},
        {Root + "2", Status::Outside, EntryMark::None},
        {"", Status::Outside, EntryMark::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SizeLookup found = sizes.Find(c.path);
        EXPECT_EQ(found.status, c.status);
        EXPECT_EQ(found.mark, c.mark);
    }
}

TEST(DirectorySizes, FindAPathWrittenWithATrailingOrDoubledSeparator) {
    DirectorySizes sizes;
    PlayTree(sizes);
#ifdef _WIN32
    const std::vector<std::string> paths = {Root + "\\src\\lib\\", Root + "\\\\src\\lib",
                                            Root + "/src/lib"};
#else
    const std::vector<std::string> paths = {Root + "/src/lib/", Root + "//src/lib"};
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(sizes.Find(path).figures.bytes, 240);
    }
}

// The root of a file system ends in its separator; the paths below it have one separator only.
TEST(DirectorySizes, FindPathsBelowARootThatEndsInItsSeparator) {
#ifdef _WIN32
    const std::string root = "D:\\";
    const std::string below = "D:\\top\\deeper";
#else
    const std::string root = "/";
    const std::string below = "/top/deeper";
#endif
    DirectorySizes sizes;
    Stream(sizes).Enter(root).Enter("top").Enter("deeper").File("f", 9).Leave().Leave().Leave();
    EXPECT_EQ(sizes.Find(root).figures.bytes, 9);
    EXPECT_EQ(sizes.Find(below).figures, (DirectoryFigures{9, 1, 0, 9}));
    EXPECT_EQ(sizes.FileSystemRoots(), std::vector<std::string>{root});
}

TEST(DirectorySizes, AreNotWholeWhenTheWalkStopsWithDirectoriesOpen) {
    DirectorySizes sizes;
    Stream(sizes).Enter(Root).Enter("src").File("f", 10).Leave().Enter("stopped").File("g", 5);
    EXPECT_FALSE(sizes.Whole());
}

// Under --disk-usage the figures are allocated bytes, and a later link of a file adds none.
TEST(DirectorySizes, CountAllocatedBytesOnceForALinkedFileWhenTheWalkDoes) {
    DirectorySizes sizes(DirectorySizes::DefaultBudget, true);
    Stream(sizes)
        .Enter(Root)
        .File("sparse", 1000000, 4096)
        .Enter("d")
        .File("first-link", 10, 4096)
        .File("later-link", 10, 4096, false)
        .Leave()
        .Leave();
    EXPECT_EQ(sizes.Find(Root).figures, (DirectoryFigures{8192, 3, 1, 4096}));
    EXPECT_EQ(sizes.Find(Below("d")).figures, (DirectoryFigures{4096, 2, 0, 4096}));
}

// The first directory on each file system, in the walk's numbering, for the caller to identify.
TEST(DirectorySizes, NameTheFirstDirectoryOnEachFileSystem) {
    DirectorySizes sizes;
    Stream(sizes)
        .Enter(Root, 1, 0)
        .Enter("mnt", 2, 0)
        .Enter("usb", 1, 1)
        .Enter("inner", 5, 1)
        .Leave()
        .Leave()
        .Enter("net", 1, 2)
        .Leave()
        .Leave()
        .Leave();
    EXPECT_EQ(sizes.FileSystemRoots(),
              (std::vector<std::string>{Root, Below("mnt/usb"), Below("mnt/net")}));
    const SizeLookup inner = sizes.Find(Below("mnt/usb/inner"));
    EXPECT_EQ(inner.fileSystem, 1U);
    EXPECT_EQ(inner.inode, 5U);
}

// A tree of `width` directories in each of `levels` levels below the root, each with a file of
// 10 bytes, named so that their order in the listing is not the order of their names.
void PlayWideTree(EntrySink& sink, int width, int levels) {
    Stream stream(sink);
    stream.Enter(Root);
    const auto play = [&](const auto& self, int level) -> void {
        for (int i = width; i > 0; --i) {
            stream.Enter("directory-" + std::to_string(i)).File("f", 10);
            if (level + 1 < levels) {
                self(self, level + 1);
            }
            stream.Leave();
        }
    };
    play(play, 0);
    stream.Leave();
}

TEST(DirectorySizes, KeepTheUpperLevelsWithTheirFiguresPastTheBudget) {
    DirectorySizes unlimited;
    PlayWideTree(unlimited, 12, 4);  // 12 + 144 + 1,728 + 20,736 directories: 22,620
    ASSERT_FALSE(unlimited.LevelsGivenUp());
    const std::size_t budget = unlimited.MemoryUsed() / 4;
    DirectorySizes held(budget);
    PlayWideTree(held, 12, 4);

    ASSERT_TRUE(held.Whole());
    EXPECT_TRUE(held.LevelsGivenUp());
    EXPECT_LE(held.MemoryUsed(), budget);
    EXPECT_LT(held.DirectoriesKept(), unlimited.DirectoriesKept());
    // The upper levels as they are without a budget, the levels given up said to be so.
    for (const std::string& path :
         {Root, Below("directory-3"), Below("directory-12/directory-1")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(held.Find(path).status, Status::Sized);
        EXPECT_EQ(held.Find(path).figures, unlimited.Find(path).figures);
    }
    EXPECT_EQ(held.Find(Root).figures, (DirectoryFigures{226200, 22620, 22620, 0}));
    const std::string deepest = Below("directory-1/directory-2/directory-3/directory-4");
    EXPECT_EQ(unlimited.Find(deepest).status, Status::Sized);
    EXPECT_EQ(held.Find(deepest).status, Status::BeyondBudget);
    EXPECT_EQ(held.Find(Below("directory-1/new")).status, Status::NotInScan);
}

// So small that even the root's children do not fit: the root's own figures are still whole.
TEST(DirectorySizes, KeepTheRootAloneWhenNothingElseFits) {
    DirectorySizes held(1);
    PlayWideTree(held, 5, 2);
    EXPECT_EQ(held.DirectoriesKept(), 1U);
    EXPECT_EQ(held.Find(Root).figures, (DirectoryFigures{300, 30, 30, 0}));
    EXPECT_EQ(held.Find(Below("directory-1")).status, Status::BeyondBudget);
}

TEST(DirectorySizes, CostAtMostAHundredBytesADirectoryBesideItsName) {
    static_assert(DirectorySizes::DirectoryCost() <= 100);
    DirectorySizes sizes;
    PlayWideTree(sizes, 100, 2);  // 10,100 directories, names of 11 to 13 bytes
    const std::size_t names = 10100 * 13 + 2 * 65536;  // a block begun, a block of the root's
    EXPECT_LE(sizes.MemoryUsed(), 10101 * DirectorySizes::DirectoryCost() + names);
}

}  // namespace
}  // namespace korvala

namespace korvala {
namespace {

// The figures of every directory of a real tree, from one walk on any number of threads, are those
// a scan of that directory alone gives.
TEST(DirectorySizes, OfARealWalkAreEachDirectorysOwnScanWhateverTheJobCount) {
    const testing::TempTree tree;
    // A scan leaves the process in its root: back out before the tree is removed.
    struct Back {
        std::string directory = CurrentDirectory();
        ~Back() { ChangeDirectory(directory); }
    } const back;
    const std::vector<std::string> directories = {"a", "a/b", "a/b/c", "a/d", "e", "e/f", "g"};
    int size = 1;
    for (const std::string& directory : directories) {
        tree.Directory(directory);
        for (int i = 0; i < 5; ++i) {
            tree.File(directory + "/file" + std::to_string(i), size *= 3);
            size %= 100000;
        }
    }
    tree.Directory(".hidden");
    tree.File(".hidden/x", 77);
    tree.File("a/.dot-file", 5);

    const auto alone = [](const std::string& path) {
        RunScan(path, {}, {}, ScanOptions{});
        return DirectoryFigures{ScanTotals.FileBytes, ScanTotals.FileCount, ScanTotals.FolderCount,
                                0};
    };
    std::vector<DirectoryFigures> expected;
    expected.reserve(directories.size());
    for (const std::string& directory : directories) {
        expected.push_back(alone(tree.Path(directory)));
    }
    const DirectoryFigures root = alone(tree.Root());

    for (const unsigned jobs : {1U, 2U, 16U}) {
        SCOPED_TRACE(jobs);
        DirectorySizes sizes;
        RunScan(tree.Root(), {}, {}, ScanOptions{.jobs = jobs, .entries = &sizes});
        ASSERT_TRUE(sizes.Whole());
        DirectoryFigures found = sizes.Find(tree.Root()).figures;
        found.ownBytes = 0;
        EXPECT_EQ(found, root);
        for (std::size_t i = 0; i < directories.size(); ++i) {
            found = sizes.Find(tree.Path(directories[i])).figures;
            EXPECT_EQ(found.bytes, expected[i].bytes) << directories[i];
            EXPECT_EQ(found.files, expected[i].files) << directories[i];
            EXPECT_EQ(found.folders, expected[i].folders) << directories[i];
        }
        // Reported as not counted, or not at all where the system's tree reports no such names.
        EXPECT_NE(sizes.Find(tree.Path(".hidden")).status, SizeLookup::Status::Sized);
    }
}

}  // namespace
}  // namespace korvala
