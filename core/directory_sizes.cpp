/*
 * Turns a walk's calls into a tree of directory figures and answers look-ups in it by path.
 * EnterDirectory opens a running total, Entry and Files add to the innermost one, and
 * LeaveDirectory stores it in the directory's node and adds it to the parent's. These calls must
 * nest, root first, since they work on the last element of open_. Nodes, children and names refer
 * to each other by number, so giving up a level rebuilds the stores and renumbers everything that
 * open_ and pending_ hold.
 */
#include "directory_sizes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvala {

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}
#else
constexpr char Separator = '/';
bool IsSeparator(char c) {
    return c == '/';
}
#endif

// What is below `root` in `path`, without the separator between them; false when `path` is not
// the root nor below it.
bool PathBelow(std::string_view root, std::string_view path, std::string_view& rest) {
    if (path.substr(0, root.size()) != root) {
        return false;
    }
    rest = path.substr(root.size());
    // A root that itself ends in a separator, such as "/", has already taken it: "/usr" leaves
    // "usr".
    if (rest.empty() || (!root.empty() && IsSeparator(root.back()))) {
        return true;
    }
    // A common beginning is not enough: with the root "/data", "/database" leaves "base" and is
    // turned away here.
    if (!IsSeparator(rest.front())) {
        return false;
    }
    rest.remove_prefix(1);
    return true;
}

}  // namespace

std::uint32_t DirectorySizes::NameStore::Add(std::string_view name) {
    const std::size_t length = std::min(name.size(), std::size_t{UINT16_MAX});
    // A name never spans two blocks, because Get returns one view: with used_ at 65530, a name of
    // 10 bytes opens a new block and the last 6 bytes stay unused. The cut to 65535 bytes makes
    // every name fit one.
    if (blocks_.empty() || used_ + length > BlockSize) {
        blocks_.push_back(std::make_unique<char[]>(BlockSize));
        used_ = 0;
    }
    if (length > 0) {  // an empty view may hold no pointer, which memcpy must not be given
        std::memcpy(blocks_.back().get() + used_, name.data(), length);
    }
    const auto offset = static_cast<std::uint32_t>((blocks_.size() - 1) * BlockSize + used_);
    used_ += length;
    return offset;
}

std::string_view DirectorySizes::NameStore::Get(std::uint32_t offset, std::uint16_t length) const {
    // An empty name added when the last block was full has an offset just past it, so blocks_ must
    // not be indexed here.
    if (length == 0) {
        return {};
    }
    return {blocks_[offset / BlockSize].get() + offset % BlockSize, length};
}

DirectorySizes::DirectorySizes(std::size_t budget, bool allocatedBytes)
    : budget_(budget), allocatedBytes_(allocatedBytes) {}

void DirectorySizes::EnterDirectory(const EntryFacts& directory) {
    std::uint32_t node = NoNode;
    if (open_.empty()) {
        root_ = directory.name;
        path_ = root_;
        // The root's name may be a whole path. It stays in root_, and Find matches it there before
        // it goes down by single names.
        EntryFacts unnamed = directory;
        unnamed.name = {};
        node = AddNode(unnamed, EntryMark::None);
    } else {
        ++Parent().figures.folders;
        if (path_.empty() || path_.back() != Separator) {
            path_ += Separator;
        }
        path_ += directory.name;
        node = AddNode(directory, EntryMark::None);
    }
    if (directory.fileSystem >= fileSystemRoots_.size()) {
        fileSystemRoots_.resize(directory.fileSystem + std::size_t{1});
        fileSystemRoots_[directory.fileSystem] = path_;
    }
    // AddNode takes its depth from open_.size(), so the directory is pushed only after its node is
    // made. The push must also come before the budget check, which may renumber the nodes and
    // corrects only the numbers held in open_ and pending_, not the local one.
    open_.push_back({.figures = {}, .node = node, .firstPending = pending_.size()});
    KeepWithinBudget();
}

void DirectorySizes::Entry(const EntryFacts& entry) {
    if (entry.kind == EntryKind::Directory) {
        if (entry.mark != EntryMark::NotCounted) {
            ++Parent().figures.folders;
        }
        // Kept with its mark, so that a look-up can say why it has no figures.
        AddNode(entry, entry.mark == EntryMark::None ? EntryMark::Unreadable : entry.mark);
        KeepWithinBudget();
        return;
    }
    if (entry.mark == EntryMark::NotCounted) {
        return;
    }
    DirectoryFigures& figures = Parent().figures;
    ++figures.files;
    // A later link of a file already counted still counts as a file, but adds no bytes.
    if (entry.bytesCounted) {
        const std::int64_t bytes = allocatedBytes_ ? entry.allocatedSize : entry.apparentSize;
        figures.bytes += bytes;
        figures.ownBytes += bytes;
    }
}

void DirectorySizes::Files(const FilesSummary& files) {
    DirectoryFigures& figures = Parent().figures;
    const std::int64_t bytes = allocatedBytes_ ? files.allocatedSize : files.apparentSize;
    figures.files += files.files;
    figures.bytes += bytes;
    figures.ownBytes += bytes;
}

void DirectorySizes::LeaveDirectory() {
    const Open done = open_.back();
    open_.pop_back();
    if (done.node != NoNode) {
        Node& node = nodes_[done.node];
        node.figures = done.figures;
        // Each subdirectory cut its own children off pending_ when it was left, so what remains
        // from firstPending on is exactly this directory's direct children.
        const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(done.firstPending);
        // ChildNamed searches by halves and needs this same order.
        std::sort(first, pending_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return names_.Get(nodes_[a].nameOffset, nodes_[a].nameLength) <
                   names_.Get(nodes_[b].nameOffset, nodes_[b].nameLength);
        });
        node.firstChild = static_cast<std::uint32_t>(children_.size());
        node.childCount = static_cast<std::uint32_t>(pending_.end() - first);
        children_.insert(children_.end(), first, pending_.end());
    }
    // The directory's own number stands just before firstPending, so it stays, as a pending child
    // of its parent.
    pending_.resize(done.firstPending);
    if (open_.empty()) {
        whole_ = true;
        return;
    }
    DirectoryFigures& parent = Parent().figures;
    // ownBytes is not passed up, as it covers only files directly inside. The directory itself was
    // added to the parent's folders on entering, so only the folders below it are added here.
    parent.bytes += done.figures.bytes;
    parent.files += done.figures.files;
    parent.folders += done.figures.folders;
    const std::size_t cut = path_.find_last_of(Separator);
    // The root's own text is never cut: "/data/a" goes back to "/data", and "/usr" under the root
    // "/" to "/", not to an empty path.
    path_.resize(cut == std::string::npos || cut + 1 == root_.size() ? root_.size() : cut);
}

std::uint32_t DirectorySizes::AddNode(const EntryFacts& facts, EntryMark mark) {
    const auto depth = static_cast<std::uint32_t>(open_.size());
    // A directory below the limit gets no node, but its figures still run in open_ and reach the
    // parents that are kept.
    if (depth > levelLimit_) {
        if (Parent().node != NoNode) {
            nodes_[Parent().node].childrenGivenUp = true;
        }
        return NoNode;
    }
    Node node;
    node.inode = facts.inode;
    node.fileSystem = facts.fileSystem;
    node.depth = depth;
    // The same cut as in NameStore::Add, so that the length matches the bytes stored.
    node.nameLength =
        static_cast<std::uint16_t>(std::min(facts.name.size(), std::size_t{UINT16_MAX}));
    node.nameOffset = names_.Add(facts.name);
    node.mark = mark;
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(node);
    if (depth > 0) {
        pending_.push_back(index);
    }
    return index;
}

std::size_t DirectorySizes::MemoryUsed() const {
    return nodes_.size() * sizeof(Node) + children_.size() * sizeof(std::uint32_t) +
           names_.MemoryUsed() + pending_.capacity() * sizeof(std::uint32_t) +
           open_.capacity() * sizeof(Open) + path_.capacity();
}

void DirectorySizes::KeepWithinBudget() {
    if (MemoryUsed() <= budget_) {
        return;
    }
    // Down to three quarters, so that the next few directories do not give up another level.
    while (MemoryUsed() > budget_ / 4 * 3 && !nodes_.empty() && levelLimit_ != 0) {
        // Each pass lowers levelLimit_ by at least one, since no node lies deeper than it, so the
        // loop ends at 0 at the latest.
        GiveUpDeepestLevel();
    }
}

// Rebuilds what is kept without the deepest level: the nodes, their names and their children in
// new stores, and the open directories' and pending children's references to them.
void DirectorySizes::GiveUpDeepestLevel() {
    std::uint32_t deepest = 0;
    for (const Node& node : nodes_) {
        deepest = std::max(deepest, node.depth);
    }
    // Only the root is left and it is kept whatever it costs; the limit of 0 stops the caller's
    // loop and keeps later directories out.
    if (deepest == 0) {
        levelLimit_ = 0;
        return;
    }
    levelLimit_ = deepest - 1;

    // Old number to new: depths 0, 1, 2, 1 with the limit now 1 give 0, 1, NoNode, 2.
    std::vector<std::uint32_t> renumbered(nodes_.size(), NoNode);
    std::deque<Node> nodes;
    NameStore names;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        Node node = nodes_[i];
        if (node.depth > levelLimit_) {
            continue;
        }
        node.nameOffset = names.Add(names_.Get(node.nameOffset, node.nameLength));
        renumbered[i] = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back(node);
    }
    std::deque<std::uint32_t> children;
    for (Node& node : nodes) {
        // Children of these nodes were on the level given up. The flag lets Find tell a directory
        // that lost some from one that had none.
        if (node.depth == levelLimit_) {
            node.childrenGivenUp = node.childrenGivenUp || node.childCount > 0;
            node.childCount = 0;
            continue;
        }
        const std::uint32_t first = node.firstChild;
        node.firstChild = static_cast<std::uint32_t>(children.size());
        for (std::uint32_t k = 0; k < node.childCount; ++k) {
            // A parent above the limit has only children that were kept, so no NoNode gets in, and
            // copying in order keeps them sorted by name.
            children.push_back(renumbered[children_[first + k]]);
        }
    }

    // The open directories keep their running figures; those given up keep no node.
    std::vector<std::uint32_t> pending;
    for (std::size_t level = 0; level < open_.size(); ++level) {
        Open& open = open_[level];
        // The pending children of one open directory end where those of the next one begin. The
        // old firstPending of the next level is still in place, as the loop has not reached it.
        const std::size_t end =
            level + 1 < open_.size() ? open_[level + 1].firstPending : pending_.size();
        const std::size_t begin = open.firstPending;
        open.firstPending = pending.size();
        for (std::size_t k = begin; k < end; ++k) {
            if (renumbered[pending_[k]] != NoNode) {
                pending.push_back(renumbered[pending_[k]]);
            } else if (open.node != NoNode) {
                // A child given up was on the deepest level, so its parent is one above it and
                // still has a new number.
                nodes[renumbered[open.node]].childrenGivenUp = true;
            }
        }
        open.node = open.node == NoNode ? NoNode : renumbered[open.node];
    }
    nodes_ = std::move(nodes);
    children_ = std::move(children);
    names_ = std::move(names);
    pending_ = std::move(pending);
}

std::uint32_t DirectorySizes::ChildNamed(const Node& node, std::string_view name) const {
    // The range is half open: firstChild 4 and childCount 3 search 4 to 6, starting at 5. A
    // directory still open has a childCount of 0 and finds nothing.
    std::uint32_t low = node.firstChild;
    std::uint32_t high = node.firstChild + node.childCount;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const Node& child = nodes_[children_[middle]];
        const std::string_view childName = names_.Get(child.nameOffset, child.nameLength);
        if (childName == name) {
            return children_[middle];
        }
        if (childName < name) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return NoNode;
}

SizeLookup DirectorySizes::Find(std::string_view path) const {
    SizeLookup found;
    std::string_view rest;
    if (nodes_.empty() || !PathBelow(root_, path, rest)) {
        return found;
    }
    const Node* node = &nodes_.front();
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) {
            ++end;
        }
        const std::string_view name = rest.substr(0, end);
        // Takes the separator along with the name; the last name has none after it, hence the
        // minimum.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Doubled or trailing separators give empty names, which are skipped: "a//b/" is found as
        // "a/b".
        if (name.empty()) {
            continue;
        }
        const std::uint32_t child =
            node->mark == EntryMark::None ? ChildNamed(*node, name) : NoNode;
        // Where children were given up, a name that never existed also gets BeyondBudget, as the
        // two can no longer be told apart.
        if (child == NoNode) {
            found.status = node->childrenGivenUp ? SizeLookup::Status::BeyondBudget
                                                 : SizeLookup::Status::NotInScan;
            return found;
        }
        node = &nodes_[child];
    }
    found.status =
        node->mark == EntryMark::None ? SizeLookup::Status::Sized : SizeLookup::Status::NotEntered;
    found.mark = node->mark;
    found.figures = node->figures;
    found.fileSystem = node->fileSystem;
    found.inode = node->inode;
    return found;
}

}  // namespace korvala
