#include "data_size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvala::win32 {
namespace {

// In the shell's form for the test's language (English): three significant digits.
TEST(DataSizeText, IsTheShellsShortForm) {
    struct Case {
        std::int64_t bytes;
        const wchar_t* text;
    };
    const std::vector<Case> cases = {
        {0, L"0 bytes"},    {1023, L"1023 bytes"}, {1024, L"1.00 KB"},
        {1536, L"1.50 KB"}, {1048576, L"1.00 MB"}, {212LL * 1000 * 1000 * 1000, L"197 GB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataSizeText(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace korvala::win32
