#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace korvala::testing {

// A directory tree in a fresh temporary directory, removed with everything in it (however deep,
// whatever its modes) when the object goes out of scope. Paths are relative to the tree's root,
// with "/" between names on every system.
class TempTree {
public:
    // Made in $TMPDIR (else /tmp), or in `base` when one is given; on Windows in the user's
    // temporary directory.
    explicit TempTree(const std::string& base = "");
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree();

    // The root as the system reports it after entering it (UTF-8 on Windows).
    const std::string& Root() const { return root_; }
    // The full path of `relative`, with the system's separator.
    std::string Path(const std::string& relative) const;

    void Directory(const std::string& relative) const;
    // A file of `size` bytes: written when small, a sparse file when large.
    void File(const std::string& relative, std::int64_t size = 0) const;
    // A chain of `depth` directories named `name` below `relative`, with an `fileSize`-byte file
    // "f" in each; built without long paths on Linux, so it may go far past PATH_MAX, and with
    // "\\?\" paths on Windows, so it may go far past MAX_PATH.
    void Chain(const std::string& relative, int depth, std::int64_t fileSize,
               const std::string& name = "d") const;
    // Removes a file or an empty directory.
    void Remove(const std::string& relative) const;

#ifdef _WIN32
    // Sets FILE_ATTRIBUTE_* bits (hidden, system, read-only) on an entry.
    void Attributes(const std::string& relative, unsigned long attributes) const;
#else
    void Directory(const std::string& relative, mode_t mode) const;
    void Symlink(const std::string& target, const std::string& relative) const;
    void HardLink(const std::string& existing, const std::string& relative) const;
    void Chmod(const std::string& relative, mode_t mode) const;
#endif

private:
    std::string root_;
};

// Removes a directory tree without following links and without building long paths.
void RemoveTree(const std::string& path);

}  // namespace korvala::testing
