#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/platform/directory_tree.h"
#include "find_handle.h"

namespace korvala {

// The directory tree on Windows: FindFirstFileExW, FindNextFileW and FindClose for the listings,
// SetCurrentDirectoryW into an entry's name, back to ".." and into the root by its full text. One
// enumeration is open per level of depth; it stays open while the levels below it are walked.
class WindowsDirectoryTree final : public DirectoryTree {
public:
    WindowsDirectoryTree() = default;
    WindowsDirectoryTree(const WindowsDirectoryTree&) = delete;
    WindowsDirectoryTree& operator=(const WindowsDirectoryTree&) = delete;

    void EnterRoot(const std::string& root) override;
    void ListCurrent() override;
    bool Next(DirectoryEntry& entry) override;
    bool Enter(const DirectoryEntry& entry) override;
    void Leave() override;

    // Whether a listed directory with these attributes and reparse tag is counted but not
    // entered: a reparse point that is a name surrogate (junction, directory symbolic link, mount
    // point), or one whose tag does not say what it is.
    static bool IsCountedButNotEntered(DWORD attributes, DWORD reparseTag);

private:
    struct Level {
        FindHandle find;  // invalid for a directory without entries or that cannot be listed
        WIN32_FIND_DATAW data;
        bool pending;  // data holds an entry not yet reported (the one FindFirstFileExW found)
    };

    void ChangeTo(const wchar_t* path);

    std::vector<Level> levels_;
    std::string name_;  // the UTF-8 name of the entry last reported
};

}  // namespace korvala
