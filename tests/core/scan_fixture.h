#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/current_directory.h"
#include "core/errors.h"
#include "core/platform/directory_tree.h"
#include "core/scan.h"
#include "core/scan_texts.h"
#include "core/scan_totals.h"
#include "tests/support/temp_tree.h"

#ifdef _WIN32
#include "core/platform/windows/utf8.h"
#endif

namespace korvala::testing {

inline const Separators kSeparators{".", ","};

// Called with each progress line and its ordinal (1 for the first).
using LineHook = std::function<void(std::string_view line, int ordinal)>;

struct Outcome {
    std::vector<std::string> lines;
    std::string error;  // empty when the scan returned normally
    int errorCode = 0;
    std::string path;  // what the I/O error names
    ScanStatistics totals;

    // One line that a child process can hand back and a test can compare whole.
    std::string Summary() const {
        return (error.empty() ? std::string("complete") : "error=" + error) +
               " items=" + std::to_string(totals.ItemCount) +
               " files=" + std::to_string(totals.FileCount) +
               " folders=" + std::to_string(totals.FolderCount) +
               " bytes=" + std::to_string(totals.FileBytes) +
               " lines=" + std::to_string(lines.size());
    }
};

// Scans `root` on `tree` (the system's own when none is given) and collects what came of it;
// given `skipped`, keeping going past directories that cannot be entered.
inline Outcome Scan(const std::string& root, const LineHook& hook = nullptr,
                    DirectoryTree* tree = nullptr, SkippedDirectories* skipped = nullptr) {
    Outcome outcome;
    const ProgressSink sink = [&](std::string_view line) {
        outcome.lines.emplace_back(line);
        if (hook) {
            hook(line, static_cast<int>(outcome.lines.size()));
        }
    };
    try {
        if (tree != nullptr) {
            RunScan(root, sink, kSeparators, *tree, skipped);
        } else {
            RunScan(root, sink, kSeparators, *SystemDirectoryTree(), skipped);
        }
    } catch (const EInOutError& error) {
        outcome.error = error.what();
        outcome.errorCode = error.ErrorCode();
        outcome.path = error.Path();
    } catch (const Exception& error) {
        outcome.error = error.what();
    }
    outcome.totals = ScanTotals;
    return outcome;
}

// The sizes the walk must report, in its order, found another way: the system's plainest listing
// in its order, the entry's own size, recursion.
inline void ListingOrderSizes(const std::string& directory, std::vector<std::int64_t>& sizes) {
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((WideFromUtf8(directory) + L"\\*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << directory;
    do {
        if (data.cFileName[0] == L'.') {
            continue;
        }
        sizes.push_back(static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            ListingOrderSizes(directory + "\\" + Utf8FromWide(data.cFileName), sizes);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
#else
    DIR* listing = opendir(directory.c_str());
    ASSERT_NE(listing, nullptr) << directory;
    while (const dirent* entry = readdir(listing)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string path = directory + "/" + entry->d_name;
        struct stat status {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
        sizes.push_back(status.st_size);
        if (S_ISDIR(status.st_mode)) {
            ListingOrderSizes(path, sizes);
        }
    }
    closedir(listing);
#endif
}

inline std::vector<std::string> ExpectedLines(const std::string& root) {
    std::vector<std::int64_t> sizes;
    ListingOrderSizes(root, sizes);
    std::vector<std::string> lines;
    std::int64_t total = 0;
    for (const std::int64_t size : sizes) {
        total += size;
        lines.push_back(
            ProgressCaption(root, static_cast<std::int32_t>(lines.size() + 1), total, kSeparators));
    }
    return lines;
}

class ScanTest : public ::testing::Test {
protected:
    ScanTest() : startedIn_(CurrentDirectory()) {}
    // Scans change the current directory; later tests must not find it inside a removed tree.
    ~ScanTest() override { ChangeDirectory(startedIn_); }

    TempTree tree_;

private:
    std::string startedIn_;
};

}  // namespace korvala::testing
