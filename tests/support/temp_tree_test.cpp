#include "tests/support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace korvala::testing {
namespace {

bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A scan leaves the current directory in the tree it walked; that tree is removed when its test
// ends, and the next tree is then removed from a directory that no longer exists.
TEST(TempTree, IsRemovedFromACurrentDirectoryThatWasRemoved) {
    const int startedIn = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(startedIn, 0);
    std::string removedRoot;
    std::string root;
    {
        const TempTree removed;
        removedRoot = removed.Root();
        ASSERT_EQ(chdir(removed.Root().c_str()), 0);
    }
    ASSERT_FALSE(Exists(removedRoot));
    {
        const TempTree tree;
        tree.Directory("sub");
        tree.File("sub/f", 1);
        root = tree.Root();
    }
    EXPECT_FALSE(Exists(root)) << root << " is left behind";
    // Still in the removed directory, as before the tree was removed.
    EXPECT_EQ(access(".", F_OK), 0);
    EXPECT_EQ(open("new", O_WRONLY | O_CREAT | O_CLOEXEC, 0644), -1);
    ASSERT_EQ(fchdir(startedIn), 0);
    close(startedIn);
}

}  // namespace
}  // namespace korvala::testing
