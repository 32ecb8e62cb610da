#include "core/separators.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"

namespace korvala {
namespace {

// Reads the separators in a child whose environment names `locale`, looked up in `localePath`.
std::string SeparatorsUnder(const std::string& locale, const std::string& localePath) {
    return testing::RunInChild([&] {
        setenv("LOCPATH", localePath.c_str(), 1);
        setenv("LC_ALL", locale.c_str(), 1);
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
}

TEST(ReadLocaleSeparators, LeavesTheProcessLocaleAlone) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ReadLocaleSeparators();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
}  // namespace korvala
