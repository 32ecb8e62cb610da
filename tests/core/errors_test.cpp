/*
 * Pins how failures become text: a system error number goes through EInOutError to a message, and
 * an exception goes through ErrorMessageOf.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace korvala {
namespace {

TEST(EInOutError, NamesTheFourKnownConditionsAndNumbersTheRest) {
    struct Case {
        int error;
        const char* message;
    };
    // Several numbers may share one message; any other keeps its decimal value, so EIO, which is
    // 5, gives "I/O error 5".
    const Case cases[] = {
#ifdef _WIN32
        // GetLastError() values, as the table of messages numbers them.
        {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"}, {32, "I/O error 32"},    {206, "I/O error 206"},
#else
        {ENOENT, "File not found"},
        {ENOTDIR, "Invalid filename"},
        {ENAMETOOLONG, "Invalid filename"},
        {ELOOP, "Invalid filename"},
        {EMFILE, "Too many open files"},
        {ENFILE, "Too many open files"},
        {EACCES, "File access denied"},
        {EPERM, "File access denied"},
        {EIO, "I/O error 5"},
        {ENOMEM, "I/O error 12"},
#endif
    };
    for (const auto& c : cases) {
        const EInOutError error(c.error);
        // Compares characters; EXPECT_EQ on two C strings would compare pointers.
        EXPECT_STREQ(error.what(), c.message) << c.error;
        // ENOTDIR and ELOOP read the same, so only the code tells them apart.
        EXPECT_EQ(error.ErrorCode(), c.error);
    }
}

TEST(ErrorMessageOf, GivesTheMessageToShow) {
    EXPECT_EQ(ErrorMessageOf(EIntOverflow()), "Integer overflow");
    // The standard leaves bad_alloc's what() to the implementation, so this text cannot rely on
    // it.
    EXPECT_EQ(ErrorMessageOf(std::bad_alloc()), "Out of memory");
}

}  // namespace
}  // namespace korvala
