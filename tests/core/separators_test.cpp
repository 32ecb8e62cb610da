#include "core/separators.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

// Reads the separators in a child whose environment names `numeric` for LC_NUMERIC and `ctype`
// for LC_CTYPE (or `numeric` for both), looked up in `localePath`.
std::string SeparatorsUnder(const std::string& numeric, const std::string& localePath,
                            const char* ctype = nullptr) {
    return testing::RunInChild([&] {
        setenv("LOCPATH", localePath.c_str(), 1);
        unsetenv("LANG");
        if (ctype == nullptr) {
            setenv("LC_ALL", numeric.c_str(), 1);
        } else {
            unsetenv("LC_ALL");
            setenv("LC_NUMERIC", numeric.c_str(), 1);
            setenv("LC_CTYPE", ctype, 1);
        }
        const Separators separators = ReadLocaleSeparators();
        return "[" + separators.decimal + "][" + separators.thousands + "]";
    });
}

TEST(ReadLocaleSeparators, FollowsTheUserLocaleAndFallsBackWhereItHasNone) {
    testing::TempTree locales;
    const bool compiled =
        std::system(("localedef -i de_DE -f UTF-8 " + locales.Path("de_DE.UTF-8") +
                     " >/dev/null 2>&1 && localedef -i fr_FR -f UTF-8 " +
                     locales.Path("fr_FR.UTF-8") + " >/dev/null 2>&1")
                        .c_str()) == 0;

    EXPECT_EQ(SeparatorsUnder("C", locales.Root()), "[.][,]");  // "C" has no thousands separator
    EXPECT_EQ(SeparatorsUnder("xx_NOWHERE.UTF-8", locales.Root()), "[.][,]");
    if (!compiled) {
        GTEST_SKIP() << "localedef could not build de_DE and fr_FR";
    }
    EXPECT_EQ(SeparatorsUnder("de_DE.UTF-8", locales.Root()), "[,][.]");
    // One character of three bytes: the narrow no-break space.
    EXPECT_EQ(SeparatorsUnder("fr_FR.UTF-8", locales.Root()), "[,][\u202f]");
    // Each separator is judged by LC_NUMERIC's own encoding, whatever LC_CTYPE's.
    EXPECT_EQ(SeparatorsUnder("fr_FR.UTF-8", locales.Root(), "C"), "[,][\u202f]");
    EXPECT_EQ(SeparatorsUnder("de_DE.UTF-8", locales.Root(), "C"), "[,][.]");
    EXPECT_EQ(SeparatorsUnder("C", locales.Root(), "fr_FR.UTF-8"), "[.][,]");
}

TEST(ReadLocaleSeparators, LeavesTheProcessLocaleAlone) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ReadLocaleSeparators();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
}  // namespace korvala
