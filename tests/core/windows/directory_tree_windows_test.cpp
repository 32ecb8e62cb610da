// What the Windows directory tree tells of each entry for a breakdown (kind, allocated bytes, file
// number, volume), the counting rule it is given, why it does not enter a directory, and that it
// opens nothing but directories.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/windows/directory_tree.h"
#include "core/platform/windows/listing.h"
#include "core/platform/windows/parallel_tree_walker.h"
#include "core/platform/windows/utf8.h"
#include "core/scan.h"
#include "core/scan_totals.h"
#include "tests/core/recorded_stream.h"
#include "tests/core/windows/fault_injecting_calls.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

using testing::Describe;
using testing::FaultInjectingCalls;
using testing::RecordingSink;
using testing::TempTree;

const Separators kSeparators{".", ","};

const char* KindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::File:
            return "file";
        case EntryKind::Directory:
            return "dir";
        case EntryKind::Other:
            return "other";
    }
    return "?";
}

const char* MarkName(EntryMark mark) {
    switch (mark) {
        case EntryMark::None:
            return "none";
        case EntryMark::PseudoFileSystem:
            return "pseudo";
        case EntryMark::Loop:
            return "loop";
        case EntryMark::OtherFileSystem:
            return "otherfs";
        case EntryMark::Unreadable:
            return "unreadable";
        case EntryMark::NotCounted:
            return "not-counted";
    }
    return "?";
}

// Walks the current level of `tree` as the walk does, one line for each entry: its path, kind and
// size, "uncounted" for a name the rule leaves out, and for a directory whether it was entered.
void WalkLevel(DirectoryTree& tree, const std::string& prefix, std::vector<std::string>& lines) {
    DirectoryEntry entry;
    while (tree.Next(entry)) {
        const std::string path = prefix + std::string(entry.name);
        std::string line = path + " " + KindName(entry.kind) + " " + std::to_string(entry.size);
        if (!entry.counted) {
            lines.push_back(line + " uncounted");
            continue;
        }
        if (!entry.isDirectory) {
            lines.push_back(line);
            continue;
        }
        if (!tree.Enter(entry)) {
            lines.push_back(line + " refused=" + MarkName(tree.Refusal()));
            continue;
        }
        lines.push_back(tree.ListedNothing() ? line + " listed-nothing" : line);
        WalkLevel(tree, path + "/", lines);
        tree.Leave();
    }
}

// The lines of a whole walk of `root`, sorted: the order is the file system's.
std::vector<std::string> Walk(const std::string& root, const CountingRule& rule,
                              bool reportUncounted = false, FileCalls& calls = SystemFileCalls()) {
    WindowsDirectoryTree tree(calls);
    tree.SetCountingRule(rule);
    tree.ReportUncounted(reportUncounted);
    tree.EnterRoot(root);
    tree.ListCurrent();
    std::vector<std::string> lines;
    WalkLevel(tree, "", lines);
    tree.Leave();
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::wstring Wide(const std::string& path) {
    return WideFromUtf8(path);
}

// What the system says of a file when asked by its own handle, the walk never being.
BY_HANDLE_FILE_INFORMATION FileInformation(const std::string& path) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    return information;
}

// A directory's own size as FindFirstFileW lists it.
std::string ListedSize(const std::string& path) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(Wide(path).c_str(), &data);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    FindClose(find);
    return std::to_string(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

// A file's allocated bytes as its own handle tells them.
std::int64_t AllocatedBytes(const std::string& path) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    FILE_STANDARD_INFO information{};
    EXPECT_TRUE(
        GetFileInformationByHandleEx(file, FileStandardInfo, &information, sizeof information))
        << path;
    CloseHandle(file);
    return information.AllocationSize.QuadPart;
}

// A tree of files whose apparent and allocated sizes differ, a hard link and dot-names.
class WindowsTreeEntries : public ::testing::Test {
protected:
    WindowsTreeEntries() {
        tree_.File("small", 3);
        tree_.File("sparse", std::int64_t{64} << 20);
        tree_.Directory("sub");
        tree_.File("sub/ten", 10'000);
        EXPECT_TRUE(CreateHardLinkW(Wide(tree_.Path("sub/link")).c_str(),
                                    Wide(tree_.Path("sub/ten")).c_str(), nullptr));
        tree_.File(".profile", 5);
        tree_.Directory(".cache");
        tree_.File(".cache/inside", 7);
    }

    TempTree tree_;
};

TEST_F(WindowsTreeEntries, DiskUsageCountsTheListedAllocatedBytesAndEveryLinkEachTime) {
    const std::int64_t small = AllocatedBytes(tree_.Path("small"));
    const std::int64_t sparse = AllocatedBytes(tree_.Path("sparse"));
    const std::int64_t ten = AllocatedBytes(tree_.Path("sub/ten"));
    // Else the test could not tell the two apart.
    ASSERT_NE(small, 3);
    ASSERT_LT(sparse, std::int64_t{64} << 20);
    const struct {
        CountingRule rule;
        std::int64_t fileBytes;
    } cases[] = {
        {CountingRule{}, 3 + (std::int64_t{64} << 20) + 2 * 10'000},
        // Both names of the hard link: a Windows listing tells no link count.
        {CountingRule{.diskUsage = true}, small + sparse + 2 * ten},
    };
    for (const auto& c : cases) {
        WindowsDirectoryTree tree;
        RunScan(tree_.Root(), nullptr, kSeparators, tree, nullptr, ScanOptions{.counting = c.rule});
        EXPECT_EQ(ScanTotals.FileBytes, c.fileBytes) << c.rule.diskUsage;
        EXPECT_EQ(ScanTotals.FileCount, 4) << c.rule.diskUsage;
    }
}

TEST_F(WindowsTreeEntries, EntriesCarryTheirAllocatedBytesFileNumberAndVolume) {
    WindowsDirectoryTree tree;
    tree.EnterRoot(tree_.Path("sub"));
    tree.ListCurrent();
    const BY_HANDLE_FILE_INFORMATION ten = FileInformation(tree_.Path("sub/ten"));
    DirectoryEntry entry;
    int seen = 0;
    while (tree.Next(entry)) {
        ++seen;
        EXPECT_EQ(entry.size, 10'000) << entry.name;
        EXPECT_EQ(entry.allocatedSize, AllocatedBytes(tree_.Path("sub/ten"))) << entry.name;
        // Both names of the one file: the same number, and no link count to tell.
        EXPECT_EQ(entry.inode,
                  static_cast<std::uint64_t>(ten.nFileIndexHigh) << 32 | ten.nFileIndexLow)
            << entry.name;
        EXPECT_EQ(entry.linkCount, 1u) << entry.name;
        EXPECT_EQ(entry.fileSystem, ten.dwVolumeSerialNumber) << entry.name;
        EXPECT_TRUE(entry.counted);
    }
    EXPECT_EQ(seen, 2);
    tree.Leave();
}

// The real calls, except that listings with file numbers are unknown, as on some network
// redirectors.
class NoFileNumberCalls final : public Win32FileCalls {
public:
    BOOL ReadListing(HANDLE directory, bool withFileIds, void* buffer, DWORD bytes) override {
        if (withFileIds) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return Win32FileCalls::ReadListing(directory, withFileIds, buffer, bytes);
    }
};

TEST_F(WindowsTreeEntries, AFileSystemThatListsNoFileNumbersIsListedAllTheSame) {
    NoFileNumberCalls calls;
    const CountingRule all{.allNames = true};
    EXPECT_EQ(Walk(tree_.Root(), all, true, calls), Walk(tree_.Root(), all, true));
    WindowsDirectoryTree tree(calls);
    tree.EnterRoot(tree_.Path("sub"));
    tree.ListCurrent();
    DirectoryEntry entry;
    ASSERT_TRUE(tree.Next(entry));
    EXPECT_EQ(entry.allocatedSize, AllocatedBytes(tree_.Path("sub/ten")));
    EXPECT_EQ(entry.inode, 0u);
    tree.Leave();
}

TEST_F(WindowsTreeEntries, DotNamesAreLeftOutReportedOrCountedAsTheRuleSays) {
    const std::string subSize = ListedSize(tree_.Path("sub"));
    const std::string cacheSize = ListedSize(tree_.Path(".cache"));
    const std::vector<std::string> counted = {"small file 3", "sparse file 67108864",
                                              "sub dir " + subSize, "sub/link file 10000",
                                              "sub/ten file 10000"};
    EXPECT_EQ(Walk(tree_.Root(), CountingRule{}), counted);
    // Reported, with no sizes and not entered; never "." or "..".
    std::vector<std::string> reported = counted;
    reported.insert(reported.begin(), {".cache dir 0 uncounted", ".profile file 0 uncounted"});
    EXPECT_EQ(Walk(tree_.Root(), CountingRule{}, true), reported);
    std::vector<std::string> all = counted;
    all.insert(all.begin(), {".cache dir " + cacheSize, ".cache/inside file 7", ".profile file 5"});
    EXPECT_EQ(Walk(tree_.Root(), CountingRule{.allNames = true}), all);
    EXPECT_EQ(Walk(tree_.Root(), CountingRule{.allNames = true}, true), all);
}

TEST(WindowsTreeKinds, AReparsePointThatIsNoDirectoryIsNeitherFileNorDirectory) {
    const struct {
        DWORD attributes;
        EntryKind kind;
    } cases[] = {
        {FILE_ATTRIBUTE_ARCHIVE, EntryKind::File},
        {FILE_ATTRIBUTE_NORMAL, EntryKind::File},
        // A cloud placeholder's attributes (recall on data access, which this SDK does not
        // name): still a file, never opened to be told.
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE | 0x400000, EntryKind::File},
        // A symbolic link to a file. Wine lists a Unix one as the file it leads to.
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, EntryKind::Other},
        {FILE_ATTRIBUTE_DIRECTORY, EntryKind::Directory},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, EntryKind::Directory},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryKindOf(c.attributes), c.kind) << std::hex << c.attributes;
    }
}

// The real calls, except that directories of one name are on a volume of their own.
class OtherVolumeCalls final : public Win32FileCalls {
public:
    explicit OtherVolumeCalls(std::wstring name) : name_(std::move(name)) {}

    HANDLE OpenListing(const wchar_t* path) override {
        const HANDLE directory = Win32FileCalls::OpenListing(path);
        std::wstring full(MAX_PATH * 4, L'\0');
        full.resize(GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr));
        if (directory != INVALID_HANDLE_VALUE && full.ends_with(L"\\" + name_)) {
            others_.insert(directory);
        }
        return directory;
    }
    BOOL VolumeSerial(HANDLE directory, DWORD* serial) override {
        const BOOL answered = Win32FileCalls::VolumeSerial(directory, serial);
        // Asked once a listing: a handle closed since may come back for another directory.
        if (others_.erase(directory) > 0) {
            *serial ^= 0x5a5a5a5a;
        }
        return answered;
    }

private:
    std::wstring name_;
    std::set<HANDLE> others_;
};

// The stream the walk must give, found another way: FindFirstFileW in its order (the listing's),
// each entry's own handle for its allocated bytes and number, recursion. Directories named in
// `marks` are expected counted and not entered, with that mark.
class PlainWalk {
public:
    PlainWalk(const CountingRule& rule, std::map<std::string, EntryMark> marks)
        : rule_(rule), marks_(std::move(marks)) {}

    std::vector<std::string> Root(const std::string& root) {
        stream_.push_back("enter " + root + " kind=1 mark=0" + Sizes(root, false) + " counted=0");
        Directory(root);
        stream_.emplace_back("leave");
        return stream_;
    }

private:
    // " asize=... dsize=... ino=... nlink=1 fs=0", as the entry's own handle tells them.
    static std::string Sizes(const std::string& path, bool listedSize) {
        const HANDLE entry =
            CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        FILE_STANDARD_INFO standard{};
        BY_HANDLE_FILE_INFORMATION information{};
        EXPECT_TRUE(
            GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard) &&
            GetFileInformationByHandle(entry, &information))
            << path;
        CloseHandle(entry);
        const std::uint64_t number = static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 |
                                     information.nFileIndexLow;
        return " asize=" +
               (listedSize ? ListedSize(path) : std::to_string(standard.EndOfFile.QuadPart)) +
               " dsize=" + std::to_string(standard.AllocationSize.QuadPart) +
               " ino=" + std::to_string(number) + " nlink=1 fs=0";
    }

    void Directory(const std::string& path) {
        WIN32_FIND_DATAW data;
        const HANDLE find = FindFirstFileW(Wide(path + "\\*").c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << path;
        do {
            const std::string name = Utf8FromWide(data.cFileName);
            if (name == "." || name == "..") {
                continue;
            }
            const bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const std::string kind = isDirectory ? " kind=1" : " kind=0";
            if (name.front() == '.' && !rule_.allNames) {
                stream_.push_back("entry " + name + kind +
                                  " mark=5 asize=0 dsize=0 ino=0 nlink=1 fs=0 counted=0");
                continue;
            }
            const std::string full = path + "\\" + name;
            const std::string facts = Sizes(full, true) + " counted=1";
            if (!isDirectory) {
                stream_.push_back("entry " + name + kind + " mark=0" + facts);
            } else if (const auto mark = marks_.find(name); mark != marks_.end()) {
                stream_.push_back("entry " + name + kind + " mark=" +
                                  std::to_string(static_cast<int>(mark->second)) + facts);
            } else {
                stream_.push_back("enter " + name + kind + " mark=0" + facts);
                Directory(full);
                stream_.emplace_back("leave");
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }

    CountingRule rule_;
    std::map<std::string, EntryMark> marks_;
    std::vector<std::string> stream_;
};

// Given `skipped`, keeping going past directories that cannot be entered.
std::vector<std::string> WalkWithSink(const std::string& root, const CountingRule& rule,
                                      FileCalls& calls = SystemFileCalls(),
                                      SkippedDirectories* skipped = nullptr) {
    RecordingSink sink;
    WindowsDirectoryTree tree(calls);
    RunScan(root, nullptr, kSeparators, tree, skipped,
            ScanOptions{.counting = rule, .entries = &sink});
    return Describe(sink.calls);
}

TEST_F(WindowsTreeEntries, TheSinkHearsEveryEntryInListingOrderWithItsOwnFacts) {
    tree_.Directory("locked");
    tree_.File("locked/inside", 4);
    tree_.Directory("mounted");
    tree_.File("mounted/inside", 6);
    for (const CountingRule rule : {CountingRule{}, CountingRule{.allNames = true}}) {
        EXPECT_EQ(WalkWithSink(tree_.Root(), rule), PlainWalk(rule, {}).Root(tree_.Root()))
            << rule.allNames;
    }
    FaultInjectingCalls locked(FaultInjectingCalls::Operation::List, L"locked",
                               ERROR_ACCESS_DENIED);
    EXPECT_EQ(WalkWithSink(tree_.Root(), CountingRule{}, locked),
              PlainWalk(CountingRule{}, {{"locked", EntryMark::Unreadable}}).Root(tree_.Root()));
    // Left out by --keep-going: counted, written as not read.
    FaultInjectingCalls unenterable(FaultInjectingCalls::Operation::Enter, L"locked",
                                    ERROR_ACCESS_DENIED);
    SkippedDirectories skipped;
    EXPECT_EQ(WalkWithSink(tree_.Root(), CountingRule{}, unenterable, &skipped),
              PlainWalk(CountingRule{}, {{"locked", EntryMark::Unreadable}}).Root(tree_.Root()));
    EXPECT_EQ(skipped.size(), 1u);
    OtherVolumeCalls mounted(L"mounted");
    const CountingRule oneFileSystem{.oneFileSystem = true};
    EXPECT_EQ(
        WalkWithSink(tree_.Root(), oneFileSystem, mounted),
        PlainWalk(oneFileSystem, {{"mounted", EntryMark::OtherFileSystem}}).Root(tree_.Root()));
}

TEST(WindowsTreeRefusals, OneFileSystemCountsADirectoryOnAnotherVolumeWithoutEnteringIt) {
    const TempTree tree;
    tree.Directory("mounted");
    tree.File("mounted/inside", 4);
    tree.Directory("plain");
    tree.File("plain/inside", 6);
    const std::string mountedSize = ListedSize(tree.Path("mounted"));
    const std::string plainSize = ListedSize(tree.Path("plain"));
    OtherVolumeCalls calls(L"mounted");
    EXPECT_EQ(Walk(tree.Root(), CountingRule{.oneFileSystem = true}, false, calls),
              (std::vector<std::string>{"mounted dir " + mountedSize + " refused=otherfs",
                                        "plain dir " + plainSize, "plain/inside file 6"}));
    // Without the rule another volume is walked as any directory is.
    EXPECT_EQ(Walk(tree.Root(), CountingRule{}, false, calls),
              (std::vector<std::string>{"mounted dir " + mountedSize, "mounted/inside file 4",
                                        "plain dir " + plainSize, "plain/inside file 6"}));
}

TEST(WindowsTreeRefusals, ADirectoryThatMayBeEnteredButNotListedIsListedNothing) {
    const TempTree tree;
    tree.Directory("locked");
    tree.File("locked/inside", 4);
    const std::string size = ListedSize(tree.Path("locked"));
    FaultInjectingCalls calls(FaultInjectingCalls::Operation::List, L"locked", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Walk(tree.Root(), CountingRule{}, false, calls),
              (std::vector<std::string>{"locked dir " + size + " listed-nothing"}));
}

TEST(WindowsTreeRefusals, AJunctionOrDirectoryLinkIsALoop) {
    // Wine makes neither, so the listed identity is a junction's.
    const TempTree tree;
    tree.Directory("junction");
    tree.File("junction/inside", 4);
    WindowsDirectoryTree walk;
    walk.EnterRoot(tree.Root());
    walk.ListCurrent();
    DirectoryEntry entry;
    ASSERT_TRUE(walk.Next(entry));
    entry.identity = EntryIdentity{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT,
                                   IO_REPARSE_TAG_MOUNT_POINT};
    EXPECT_FALSE(walk.Enter(entry));
    EXPECT_EQ(walk.Refusal(), EntryMark::Loop);
    EXPECT_FALSE(walk.Next(entry));
    walk.Leave();
}

// The reparse data of a mount point leading to `target`, as FSCTL_GET_REPARSE_POINT gives it.
std::vector<unsigned char> MountPointData(std::wstring_view target) {
    const std::size_t length = target.size() * 2;
    std::vector<unsigned char> data(16 + length + 2);
    const auto put = [&data](std::size_t at, std::size_t value) {
        data[at] = static_cast<unsigned char>(value & 0xff);
        data[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    put(0, IO_REPARSE_TAG_MOUNT_POINT & 0xffff);
    put(2, IO_REPARSE_TAG_MOUNT_POINT >> 16);
    put(4, data.size() - 8);
    put(8, 0);            // the substitute name first
    put(10, length);      // and its length
    put(12, length + 2);  // the print name, empty, after it
    for (std::size_t i = 0; i < target.size(); ++i) {
        put(16 + 2 * i, target[i]);
    }
    return data;
}

TEST(WindowsTreeRefusals, AMountPointOfAVolumeIsAnotherFileSystemAndAJunctionALoop) {
    const struct {
        const wchar_t* target;
        std::size_t cutTo;  // bytes of the data given; 0 for all
        bool volume;
    } cases[] = {
        {L"\\??\\Volume{0b1c2d3e-1111-2222-3333-444455556666}\\", 0, true},
        {L"\\??\\C:\\Users\\somebody\\AppData\\Local", 0, false},
        {L"\\??\\Volume{0b1c2d3e-1111-2222-3333-444455556666}\\", 20, false},  // cut short
        {L"", 0, false},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> data = MountPointData(c.target);
        EXPECT_EQ(MountsAVolume(data.data(), c.cutTo == 0 ? data.size() : c.cutTo), c.volume)
            << Utf8FromWide(c.target) << " " << c.cutTo;
    }
}

// The real calls, noting every path a walk opens, enters or lists, from any thread.
class OpenRecordingCalls final : public Win32FileCalls {
public:
    BOOL ChangeDirectory(const wchar_t* path) override {
        Note(path, false);
        return Win32FileCalls::ChangeDirectory(path);
    }
    HANDLE OpenDirectory(const wchar_t* path) override {
        Note(path, false);
        return Win32FileCalls::OpenDirectory(path);
    }
    HANDLE OpenListing(const wchar_t* path) override {
        Note(path, true);
        return Win32FileCalls::OpenListing(path);
    }

    // Every path opened, in full, each with its attributes then.
    std::vector<std::pair<std::wstring, DWORD>> opened_;
    int listings_ = 0;

private:
    void Note(const wchar_t* path, bool listing) {
        std::wstring full(32768, L'\0');
        full.resize(GetFullPathNameW(path, static_cast<DWORD>(full.size()), full.data(), nullptr));
        const DWORD attributes = GetFileAttributesW(path);
        const std::lock_guard lock(mutex_);
        opened_.emplace_back(full, attributes);
        listings_ += listing ? 1 : 0;
    }

    std::mutex mutex_;
};

TEST(WindowsTreeOpens, EveryWalkOpensDirectoriesOnlyAndListsEachOnce) {
    const TempTree tree;
    tree.File("placeholder", 3);
    tree.Attributes("placeholder", FILE_ATTRIBUTE_OFFLINE);
    tree.Directory("a");
    tree.File("a/f", 1);
    tree.Directory("a/b");
    tree.File("a/b/g", std::int64_t{8} << 20);
    // Past MAX_PATH, where directories are opened to be entered instead of being changed into.
    tree.Chain("a", 15, 2, std::string(20, 'n'));
    const CountingRule rule{.allNames = true, .diskUsage = true};
    const auto check = [](const OpenRecordingCalls& calls, const char* walk) {
        for (const auto& [path, attributes] : calls.opened_) {
            EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << walk << ": " << Utf8FromWide(path);
            EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u)
                << walk << ": " << Utf8FromWide(path);
        }
        // The root and every directory below it, listed once each.
        EXPECT_EQ(calls.listings_, 1 + 2 + 15) << walk;
    };
    OpenRecordingCalls oneThread;
    const std::vector<std::string> lines = Walk(tree.Root(), rule, true, oneThread);
    ASSERT_EQ(lines.size(), 1u + 4u + 2u * 15u);
    check(oneThread, "one thread");
    // The parallel walk, for a breakdown and without.
    for (const bool breakdown : {true, false}) {
        OpenRecordingCalls parallel;
        RecordingSink sink;
        RunParallelScan(
            tree.Root(), 4, nullptr, kSeparators, parallel,
            breakdown ? ScanOptions{.counting = rule, .entries = &sink} : ScanOptions{});
        EXPECT_EQ(ScanTotals.ItemCount, static_cast<std::int32_t>(1 + lines.size()));
        check(parallel, breakdown ? "parallel, breakdown" : "parallel");
    }
}

}  // namespace
}  // namespace korvala
