// What the desktop programs read of the file system on Windows: the drives and a directory's
// subdirectories.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform/volumes.h"
#include "core/platform/windows/utf8.h"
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

TEST(SubdirectoryNames, AreEveryDirectoryButDotAndDotDot) {
    // Those the walk does not count too: the list is how a user gets to them.
    const testing::TempTree tree;
    tree.Directory("one");
    tree.Directory(".hidden by name");
    tree.Directory("hidden by attribute");
    tree.Attributes("hidden by attribute", FILE_ATTRIBUTE_HIDDEN);
    tree.File("a file");
    tree.File(".a file");
    std::vector<std::string> names = SubdirectoryNames(tree.Root());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden by name", "hidden by attribute", "one"}));
    EXPECT_EQ(SubdirectoryNames(tree.Path("missing")), std::vector<std::string>{});
}

TEST(SubdirectoryNames, TakeInADirectorySymbolicLink) {
    const testing::TempTree tree;
    tree.Directory("real");
    const std::wstring link = WideFromUtf8(tree.Path("link"));
    CreateSymbolicLinkW(
        link.c_str(), WideFromUtf8(tree.Path("real")).c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // Wine 8 answers CreateSymbolicLinkW with success and makes nothing (the desktop test
        // shows a Linux symbolic link instead); real Windows needs the right to.
        GTEST_SKIP() << "this system made no directory symbolic link";
    }
    std::vector<std::string> names = SubdirectoryNames(tree.Root());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link", "real"}));
}

}  // namespace
}  // namespace korvala
