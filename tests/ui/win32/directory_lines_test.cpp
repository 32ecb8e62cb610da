/*
 * Checks how PathLines splits a directory into one line per level and how ChildPath joins a
 * directory and a name.
 */
#include "directory_lines.h"

#include <gtest/gtest.h>

namespace korvala::win32 {
namespace {

TEST(PathLines, GoFromTheRootDownToTheDirectory) {
    const struct {
        const char* directory;
        // Full path, shown text, depth and a flag that is true throughout: "C:\Users" ends in
        // "Users" at depth 1. A network share is a single root at depth 0, written with a closing
        // backslash whether or not it was given one.
        std::vector<DirectoryLine> lines;
    } rows[] = {
        {"C:\\", {{"C:\\", "C:\\", 0, true}}},
        {"C:\\Users", {{"C:\\", "C:\\", 0, true}, {"C:\\Users", "Users", 1, true}}},
        {"Z:\\tmp\\tree a\\b",
         {{"Z:\\", "Z:\\", 0, true},
          {"Z:\\tmp", "tmp", 1, true},
          {"Z:\\tmp\\tree a", "tree a", 2, true},
          {"Z:\\tmp\\tree a\\b", "b", 3, true}}},
        {"\\\\server\\share", {{"\\\\server\\share\\", "\\\\server\\share\\", 0, true}}},
        {"\\\\server\\share\\", {{"\\\\server\\share\\", "\\\\server\\share\\", 0, true}}},
        {"\\\\server\\share\\docs",
         {{"\\\\server\\share\\", "\\\\server\\share\\", 0, true},
          {"\\\\server\\share\\docs", "docs", 1, true}}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PathLines(row.directory), row.lines) << row.directory;
    }
}

TEST(PathLines, ChildPathsTakeOneSeparator) {
    // The root already ends in a backslash, so none is added.
    EXPECT_EQ(ChildPath("C:\\", "Windows"), "C:\\Windows");
    EXPECT_EQ(ChildPath("C:\\Windows", "System32"), "C:\\Windows\\System32");
    EXPECT_EQ(ChildPath("\\\\server\\share\\", "docs"), "\\\\server\\share\\docs");
}

}  // namespace
}  // namespace korvala::win32
