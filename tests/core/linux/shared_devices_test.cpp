// The names of file systems that the processes of a walk on several machines agree on: their
// mount points, where the device numbers differ from one machine to the next.

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <fstream>
#include <string>

#include "core/platform/linux/shared_devices.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::TempTree;

// The devices of `table`, a mount table's text, as SharedDevices names them.
SharedDevices FromTable(const TempTree& tree, const std::string& table) {
    std::ofstream(tree.Path("mountinfo")) << table;
    return SharedDevices::FromMountTable(tree.Path("mountinfo"));
}

TEST(SharedDevices, NameAFileSystemByItsMountPointOnEveryMachine) {
    const TempTree tree;
    // Two machines mount the same file systems at the same places with other device numbers;
    // one of them also mounts /scratch again below /home (a bind mount), and has a blank in a
    // mount point's name.
    const SharedDevices one = FromTable(tree,
                                        "21 1 0:40 / /scratch rw - lustre a rw\n"
                                        "22 1 8:1 / /home\\040dirs rw - ext4 /dev/sda1 rw\n");
    const SharedDevices other = FromTable(tree,
                                          "30 1 8:3 / /home\\040dirs rw - ext4 /dev/sdb1 rw\n"
                                          "31 30 0:51 / /scratch rw - lustre a rw\n"
                                          "32 30 0:51 / /xtra/bound rw - lustre a rw\n");
    EXPECT_EQ(one.Name(makedev(0, 40)), other.Name(makedev(0, 51)));
    EXPECT_EQ(one.Name(makedev(8, 1)), other.Name(makedev(8, 3)));
    EXPECT_NE(one.Name(makedev(0, 40)), one.Name(makedev(8, 1)));
    // A device the table does not show keeps its number.
    EXPECT_EQ(one.Name(makedev(9, 9)), makedev(9, 9));
    EXPECT_EQ(SharedDevices::FromMountTable(tree.Path("missing")).Name(7), 7U);
}

}  // namespace
}  // namespace korvala
