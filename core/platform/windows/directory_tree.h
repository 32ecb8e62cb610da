#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/platform/directory_tree.h"
#include "core/scan.h"
#include "directory_listing.h"
#include "file_calls.h"

namespace korvala {

// The directory tree on Windows: a handle of its own for each directory's listing
// (DirectoryListing), SetCurrentDirectoryW into an entry's name, back to ".." and into the root by
// its full text. One listing is open per level of depth; it stays open while the levels below it
// are walked. What is counted of a listing, and which directories are not entered, is listing.h's.
// Only directories are ever opened: what the figures need of a file comes with its directory's
// listing.
//
// An entry's file system is the volume serial number of its directory's volume, so that one
// file system only refuses a directory whose volume is another. Windows enters no volume but
// through a mount point, which is never entered; Wine's drives reach the Unix mounts below them,
// and it gives those the serial 0 where the drive's own file system has another.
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

    void SetCountingRule(const CountingRule& rule) override { rule_ = rule; }
    void ReportUncounted(bool report) override { reportUncounted_ = report; }
    EntryMark Refusal() const override { return refusal_; }
    bool ListedNothing() const override { return !levels_.back().listing.Readable(); }
    void DescribeRoot(DirectoryEntry& root) const override;

private:
    struct Level {
        DirectoryListing listing;
        DWORD volume = 0;        // the serial number of the volume it is on
        bool isCurrent = false;  // the process's current directory was changed into this one
        std::size_t parentPathLength = 0;  // path_ of the level above
    };

    // Changes to `path`; a failure names `fullPath`.
    void ChangeTo(const wchar_t* path, const std::wstring& fullPath);
    // Begins the listing of the directory path_ names, a new innermost level.
    void PushLevel(bool isCurrent, std::size_t parentPathLength);
    // Enters the directory Next has just reported and begins its listing; throws, leaving the
    // tree as it was, when it cannot be entered.
    void EnterListed();

    FileCalls& calls_;
    std::vector<Level> levels_;
    std::wstring path_;            // the full path of the innermost level's directory
    std::wstring rootInNameOnly_;  // the full path of a root entered in name only, until listed
    std::string name_;             // the UTF-8 name of the entry last reported
    std::wstring directoryName_;   // the system's name of the directory last reported
    CountingRule rule_;
    bool reportUncounted_ = false;
    EntryMark refusal_ = EntryMark::None;
};

}  // namespace korvala
