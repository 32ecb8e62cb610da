#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korvala::testing {

// A directory tree in a fresh temporary directory, removed with everything in it (however deep,
// whatever its modes) when the object goes out of scope. Paths are relative to the tree's root.
class TempTree {
public:
    // Made in $TMPDIR (else /tmp), or in `base` when one is given.
    explicit TempTree(const std::string& base = "");
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree();

    // The root as the system reports it after entering it.
    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    void Directory(const std::string& relative, mode_t mode = 0755) const;
    // A file of `size` bytes: written when small, a sparse file when large.
    void File(const std::string& relative, std::int64_t size = 0) const;
    void Symlink(const std::string& target, const std::string& relative) const;
    void HardLink(const std::string& existing, const std::string& relative) const;
    void Chmod(const std::string& relative, mode_t mode) const;
    // A chain of `depth` directories named "d" below `relative`, with an `fileSize`-byte file "f"
    // in each; returns nothing, built without paths so it may go far past PATH_MAX.
    void Chain(const std::string& relative, int depth, std::int64_t fileSize) const;

private:
    std::string root_;
};

// Removes a directory tree without following links and without building long paths.
void RemoveTree(const std::string& path);

}  // namespace korvala::testing
