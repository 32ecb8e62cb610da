#pragma once

#include <gtest/gtest.h>

#include <string>

namespace korvala::testing {

// Compares what a child process handed back, or skips the test when the child said it could not
// make its fixture ("SKIP: " and the reason, from Skip).
inline void ExpectOrSkip(const std::string& summary, const std::string& expected) {
    if (summary.rfind("SKIP: ", 0) == 0) {
        GTEST_SKIP() << summary.substr(6);
    }
    EXPECT_EQ(summary, expected);
}

}  // namespace korvala::testing
