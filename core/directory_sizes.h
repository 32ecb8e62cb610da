#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry_sink.h"

namespace korvala {

// The figures of one directory's subtree, counted as the results count them: `bytes` as their
// second line counts bytes (the files' sizes, at every depth below it), `files` and `folders`
// every counted entry below it, and `ownBytes` the bytes of the files directly in it.
struct DirectoryFigures {
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    std::int64_t folders = 0;
    std::int64_t ownBytes = 0;

    bool operator==(const DirectoryFigures&) const = default;
};

// What the scan knows of a path.
struct SizeLookup {
    enum class Status : std::uint8_t {
        Sized,         // a directory the walk entered: its figures
        NotEntered,    // counted but not entered, or not counted: `mark` says why
        BeyondBudget,  // below the levels kept once the figures reached their budget
        NotInScan,     // below the root, but no directory of the scan: made since, a link, a file
        Outside,       // not the root nor below it
    };
    Status status = Status::Outside;
    EntryMark mark = EntryMark::None;
    DirectoryFigures figures;
    // Its identity as the walk met it: the file system's number in the walk's order (0 is the
    // root's) and the directory's number within it (0 where the system gave none).
    std::uint32_t fileSystem = 0;
    std::uint64_t inode = 0;
};

// An entry sink that keeps, for every directory of the tree walked, its subtree's figures and
// identity, so that a directory list can show each line's size long after the walk, matched by
// path. A directory costs DirectoryCost() bytes and its name's. Past `budget` bytes the deepest
// level kept is given up, again and again, until what is left fits: the upper levels stay, and a
// look-up below them says BeyondBudget. A walk that ends early leaves it not Whole(); the caller
// then throws it away, since the figures of directories still open would be short.
//
//   DirectorySizes sizes;
//   RunScan(root, progress, separators, ScanOptions{.entries = &sizes});
//   sizes.Find(root + "/src").figures.bytes;   // as `korvala-scan --depth 1 root` gives it
class DirectorySizes final : public EntrySink {
public:
    static constexpr std::size_t DefaultBudget = std::size_t{256} << 20;

    // `allocatedBytes`: the walk counts allocated bytes (--disk-usage), so the figures do too.
    explicit DirectorySizes(std::size_t budget = DefaultBudget, bool allocatedBytes = false);

    void EnterDirectory(const EntryFacts& directory) override;
    void Entry(const EntryFacts& entry) override;
    void LeaveDirectory() override;
    // Of files it keeps only their figures.
    std::int64_t SummarizedBelow() const override { return kNoEntry; }
    void Files(const FilesSummary& files) override;
    void Restart() override { *this = DirectorySizes(budget_, allocatedBytes_); }

    // Whether the walk has left its root: every figure is whole.
    bool Whole() const { return whole_; }
    // The root as the walk named it.
    const std::string& Root() const { return root_; }

    // `path`: the root, or a path below it as the root with names added after the system's
    // separator ("/"; on Windows "\" or "/").
    SizeLookup Find(std::string_view path) const;

    // The full path of the first directory the walk met on each file system, in the walk's
    // numbering (the root first): where a caller reads the system's own number of each.
    const std::vector<std::string>& FileSystemRoots() const { return fileSystemRoots_; }

    // What is held now, in bytes, and the budget it is kept within.
    std::size_t MemoryUsed() const;
    std::size_t Budget() const { return budget_; }
    // Directories kept, and whether some were given up for the budget.
    std::size_t DirectoriesKept() const { return nodes_.size(); }
    bool LevelsGivenUp() const { return levelLimit_ != NoLimit; }
    // What one directory costs beside its name.
    static constexpr std::size_t DirectoryCost();

private:
    static constexpr std::uint32_t NoNode = UINT32_MAX;
    static constexpr std::uint32_t NoLimit = UINT32_MAX;

    struct Node {
        DirectoryFigures figures;
        std::uint64_t inode = 0;
        std::uint32_t fileSystem = 0;
        std::uint32_t depth = 0;
        std::uint32_t nameOffset = 0;
        std::uint32_t firstChild = 0;  // in children_, sorted by name, once the node is left
        std::uint32_t childCount = 0;
        std::uint16_t nameLength = 0;
        EntryMark mark = EntryMark::None;
        bool childrenGivenUp = false;
    };
    // An open directory: its running figures whether it is kept or not.
    struct Open {
        DirectoryFigures figures;
        std::uint32_t node = NoNode;
        std::size_t firstPending = 0;  // its kept children, in pending_ from here
    };

    // The names, in blocks that are never moved once made, so that growing copies nothing.
    class NameStore {
    public:
        std::uint32_t Add(std::string_view name);
        std::string_view Get(std::uint32_t offset, std::uint16_t length) const;
        std::size_t MemoryUsed() const { return blocks_.size() * BlockSize; }

    private:
        static constexpr std::size_t BlockSize = std::size_t{1} << 16;
        std::vector<std::unique_ptr<char[]>> blocks_;
        std::size_t used_ = BlockSize;  // in the last block
    };

    Open& Parent() { return open_.back(); }
    // Keeps the directory, or gives it up when it is below the levels kept.
    std::uint32_t AddNode(const EntryFacts& facts, EntryMark mark);
    std::uint32_t ChildNamed(const Node& node, std::string_view name) const;
    void KeepWithinBudget();
    void GiveUpDeepestLevel();

    std::size_t budget_;
    bool allocatedBytes_;
    bool whole_ = false;
    std::string root_;
    std::uint32_t levelLimit_ = NoLimit;
    // Chunked, so that growing costs no copy and holds no more than a chunk unused.
    std::deque<Node> nodes_;
    std::deque<std::uint32_t> children_;
    NameStore names_;
    std::vector<Open> open_;
    std::vector<std::uint32_t> pending_;
    // The path of the innermost directory open, and the first directory on each file system.
    std::string path_;
    std::vector<std::string> fileSystemRoots_;
};

constexpr std::size_t DirectorySizes::DirectoryCost() {
    return sizeof(Node) + sizeof(std::uint32_t);
}

}  // namespace korvala
