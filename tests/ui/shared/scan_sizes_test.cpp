/*
 * Replays a scan of a small temporary tree by hand, then checks what the finished sizes answer for
 * each path. Walked feeds directories and files into a DirectorySizes and hands that over to a
 * ScanSizes. Only then is the tree on disk changed, so the lookups meet a disk that differs from
 * what was scanned.
 */
#include "ui/shared/scan_sizes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/path_identity.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using State = LineSize::State;
using testing::TempTree;

// The calls a walk of the tree makes, with the directories' identities read from the disk.
class Walked {
public:
    explicit Walked(const TempTree& tree) : tree_(tree) {}

    // An empty relative path stands for the root. Each call needs its own Leave, since directories
    // nest as they do in a real walk.
    void Enter(const std::string& relative, const std::string& name) {
        const PathIdentity identity =
            IdentifyPath(relative.empty() ? tree_.Root() : tree_.Path(relative));
        sizes_->EnterDirectory(
            EntryFacts{.name = name, .kind = EntryKind::Directory, .inode = identity.inode});
    }
    void File(const std::string& name, std::int64_t size) {
        sizes_->Entry(EntryFacts{.name = name, .apparentSize = size});
    }
    void Leave() { sizes_->LeaveDirectory(); }

    // Moves the collected sizes out and leaves sizes_ null, so this must be the last call on the
    // object.
    ScanSizes Sizes() { return ScanSizes(std::move(sizes_), std::chrono::system_clock::now()); }

private:
    const TempTree& tree_;
    std::unique_ptr<DirectorySizes> sizes_ = std::make_unique<DirectorySizes>();
};

TEST(ScanSizes, MatchALineByPathAndIdentity) {
    const TempTree tree;
    tree.Directory("sub");
    tree.Directory("sub/deep");
    tree.File("sub/deep/f", 30);
    tree.Directory("replaced");
    tree.Directory(".hidden");
    Walked walk(tree);
    walk.Enter("", tree.Root());
    walk.Enter("sub", "sub");
    walk.Enter("sub/deep", "deep");
    walk.File("f", 30);
    walk.Leave();
    walk.Leave();
    walk.Enter("replaced", "replaced");
    walk.Leave();
    walk.Leave();
    const ScanSizes sizes = walk.Sizes();
    // Another directory at the path, while the one the scan met is still there by another name.
    ASSERT_EQ(std::rename(tree.Path("replaced").c_str(), tree.Path("moved").c_str()), 0);
    // The renamed directory still holds its inode, so this new one cannot be given the same number
    // and pass for it.
    tree.Directory("replaced");
    tree.Directory("new");

    struct Case {
        std::string path;
        LineSize size;
    };
    // Figures are bytes, files, folders and bytes directly inside. The root has 30 bytes in 1
    // file, 3 folders (sub, deep, replaced) and nothing directly in it; .hidden was never entered.
    // The "-beside" path begins with the root's text but lies outside it, so it gets a default
    // LineSize.
    const std::vector<Case> cases = {
        {tree.Root(), LineSize::Of({30, 1, 3, 0})},
        {tree.Path("sub"), LineSize::Of({30, 1, 1, 0})},
        {tree.Path("sub/deep"), LineSize::Of({30, 1, 0, 30})},
        {tree.Path("replaced"), LineSize::Because(State::Replaced)},
        {tree.Path("moved"), LineSize::Because(State::NotInScan)},
        {tree.Path("new"), LineSize::Because(State::NotInScan)},
        {tree.Path(".hidden"), LineSize::Because(State::NotCounted)},
        {tree.Root() + "-beside", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sizes.Look(c.path), c.size);
    }
#ifndef _WIN32
    // Made after the scan, yet the answer is Link rather than NotInScan.
    tree.Symlink("sub", "link");
    EXPECT_EQ(sizes.Look(tree.Path("link")).state, State::Link);
#endif
}

}  // namespace
}  // namespace korvala
