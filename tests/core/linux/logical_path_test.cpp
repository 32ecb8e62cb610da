/*
 * Runs a table of absolute paths through `FoldedByName` and compares each result with the expected
 * text; a `..` with no name left to take stays at the root, so `/a/b/../../..` gives `/`.
 */
#include "core/platform/linux/logical_path.h"

#include <gtest/gtest.h>

namespace korvala {
namespace {

TEST(FoldedByName, DropsDotsAndEmptyNamesAndLetsEachDotDotTakeTheNameBefore) {
    const struct {
        const char* path;
        const char* folded;
    } cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"/a/b/../../..", "/"},
        {"/a/./b/", "/a/b"},
        {"/a//b/../c", "/a/c"},
        {"/a/b/..", "/a"},
        {"/a/..b/.c/...", "/a/..b/.c/..."},  // names that only begin with dots are names
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldedByName(c.path), c.folded) << c.path;
    }
}

}  // namespace
}  // namespace korvala
