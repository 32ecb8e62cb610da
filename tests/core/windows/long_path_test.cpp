// The path forms the Windows walks give the system.

#include "core/platform/windows/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace korvala {
namespace {

// A drive path gets the prefix in front, while a share's two leading backslashes give way to
// "\\?\UNC\". Paths already in long form come back unchanged, so converting twice does no harm.
TEST(LongForm, EveryFormOfAFullPathBecomesItsLongFormOnce) {
    const struct {
        const wchar_t* path;
        const wchar_t* longForm;
    } cases[] = {
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"C:\\x\\y", L"\\\\?\\C:\\x\\y"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:\\"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        // The device form: the same namespace as the long form, never a server named ".".
        {L"\\\\.\\C:\\", L"\\\\?\\C:\\"},
        {L"\\\\.\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LongForm(c.path), c.longForm) << std::wstring(c.path);
    }
}

// "C:\" already ends in a separator and gets no second one, while "C:\x" needs one. This matters
// in the long form, where Windows passes the path on without collapsing doubled separators.
TEST(AppendName, PutsOneSeparatorBetweenADirectoryAndAName) {
    const struct {
        const wchar_t* directory;
        const wchar_t* joined;
    } cases[] = {
        {L"C:\\", L"C:\\n"},
        {L"C:\\x", L"C:\\x\\n"},
        {L"\\\\?\\C:\\", L"\\\\?\\C:\\n"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share\\n"},
    };
    for (const auto& c : cases) {
        // AppendName changes its argument in place, so each case works on its own copy.
        std::wstring path = c.directory;
        AppendName(path, L"n");
        EXPECT_EQ(path, c.joined) << std::wstring(c.directory);
    }
}

}  // namespace
}  // namespace korvala
