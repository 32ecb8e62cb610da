// What the desktop programs read of the file system on Windows: the drives and a directory's
// subdirectories.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/volumes.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

TEST(BrowsableVolumes, AreDriveRootsAndHoldTheTemporaryFolder) {
    const testing::TempTree tree;
    const std::vector<Volume> volumes = BrowsableVolumes();
    ASSERT_FALSE(volumes.empty());
    for (const Volume& volume : volumes) {
        EXPECT_EQ(volume.Root.size(), 3u) << volume.Root;
        EXPECT_EQ(volume.Root.substr(1), ":\\") << volume.Root;
    }
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const Volume& volume) {
        return tree.Root().rfind(volume.Root, 0) == 0;
    })) << tree.Root();
}

TEST(SubdirectoryNames, AreTheCountedDirectoriesOnly) {
    const testing::TempTree tree;
    tree.Directory("one");
    tree.Directory("two");
    tree.Directory(".hidden by name");
    tree.Directory("hidden by attribute");
    tree.Attributes("hidden by attribute", FILE_ATTRIBUTE_HIDDEN);
    tree.File("a file");
    std::vector<std::string> names = SubdirectoryNames(tree.Root());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hidden by attribute", "one", "two"}));
    EXPECT_EQ(SubdirectoryNames(tree.Path("missing")), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvala
