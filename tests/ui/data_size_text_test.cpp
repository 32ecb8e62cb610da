/*
 * Checks the text for a byte count against a table of sizes and explicit locales, so the machine's
 * own language does not matter.
 */
#include "components/data_size_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_test_environment.h"

namespace korvala {
namespace {

using components::DataSizeText;

TEST(DataSizeText, IsTheToolkitsShortFormInTheUsersLanguage) {
    struct Case {
        qint64 bytes;
        QLocale locale;
        QString text;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Units step by 1024: 212,000,000,000 / 1024^3 gives 197.44, and INT64_MAX, one short of 8 *
    // 1024^6, rounds to 8.00.
    const std::vector<Case> cases = {
        {0, english, "0 bytes"},
        {1, english, "1 bytes"},
        {1023, english, "1,023 bytes"},
        {1024, english, "1.00 KiB"},
        {1536, english, "1.50 KiB"},
        {1048576, english, "1.00 MiB"},
        {212LL * 1000 * 1000 * 1000, english, "197.44 GiB"},
        {INT64_MAX, english, "8.00 EiB"},
        {1536, german, "1,50 KiB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataSizeText(c.bytes, c.locale), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace korvala
