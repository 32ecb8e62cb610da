#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/platform/directory_tree.h"
#include "file_calls.h"
#include "find_handle.h"

namespace korvala {

// The directory tree on Windows: FindFirstFileExW, FindNextFileW and FindClose for the listings,
// SetCurrentDirectoryW into an entry's name, back to ".." and into the root by its full text. One
// enumeration is open per level of depth; it stays open while the levels below it are walked.
// What is counted of a listing, and which directories are not entered, is listing.h's.
//
// Paths longer than MAX_PATH: the process's current directory cannot be one (the system refuses
// it unless long paths are enabled machine-wide, and Wine overruns its buffer), so a directory
// whose full path would not fit is entered in name only: it is opened to check that it may be
// entered, listed by its "\\?\" form, and the current directory stays at the deepest directory
// above it that fits. Going back up from it changes nothing, so after a complete walk the current
// directory is the root again all the same. A root that does not fit is entered the same way,
// and the current directory is then left as it was. A directory whose name a path outside the
// "\\?\" form would not keep (a trailing dot or blank, a device's name such as CON) is entered in
// name only too.
class WindowsDirectoryTree final : public DirectoryTree {
public:
    explicit WindowsDirectoryTree(FileCalls& calls = SystemFileCalls()) : calls_(calls) {}
    WindowsDirectoryTree(const WindowsDirectoryTree&) = delete;
    WindowsDirectoryTree& operator=(const WindowsDirectoryTree&) = delete;

    void EnterRoot(const std::string& root) override;
    // Takes `root` as already entered, as EnterScanRoot left it: the walk's first level is then
    // the current directory, unless root's full path cannot be one and it is walked in name only.
    void TakeEnteredRoot(const std::string& root);
    void ListCurrent() override;
    bool Next(DirectoryEntry& entry) override;
    bool Enter(const DirectoryEntry& entry) override;
    void Leave() override;

private:
    struct Level {
        FindHandle find;  // invalid for a directory without entries or that cannot be listed
        WIN32_FIND_DATAW data;
        bool pending;    // data holds an entry not yet reported (the one FindFirstFileExW found)
        bool isCurrent;  // the process's current directory was changed into this one
        std::size_t parentPathLength;  // path_ of the level above
    };

    // Changes to `path`; a failure names `fullPath`.
    void ChangeTo(const wchar_t* path, const std::wstring& fullPath);
    // Begins the listing of the directory path_ names, a new innermost level.
    void PushLevel(bool isCurrent, std::size_t parentPathLength);

    FileCalls& calls_;
    std::vector<Level> levels_;
    std::wstring path_;            // the full path of the innermost level's directory
    std::wstring rootInNameOnly_;  // the full path of a root entered in name only, until listed
    std::string name_;             // the UTF-8 name of the entry last reported
};

}  // namespace korvala
