// What the desktop program reads of the file system on Linux for its directory list.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/volumes.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::TempTree;

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SubdirectoryNames, AreEveryDirectoryAndLinkToOneButDotAndDotDot) {
    // What the walk leaves out of its counts, the list shows: a user must be able to reach
    // ".config" or a linked folder to scan it.
    const TempTree tree;
    tree.Directory(".config");
    tree.Directory("plain");
    tree.Directory("real");
    tree.Symlink("real", "link");
    tree.Symlink(tree.Path(".config"), ".link to a hidden one");
    tree.File("a file");
    tree.File(".a hidden file");
    tree.Symlink("a file", "link to a file");
    tree.Symlink("missing", "broken link");
    EXPECT_EQ(
        Sorted(SubdirectoryNames(tree.Root())),
        (std::vector<std::string>{".config", ".link to a hidden one", "link", "plain", "real"}));
    EXPECT_EQ(SubdirectoryNames(tree.Path("plain")), std::vector<std::string>{});
    EXPECT_EQ(SubdirectoryNames(tree.Path("missing")), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvala
