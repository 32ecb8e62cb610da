#include "core/separators.h"

#include <langinfo.h>
#include <locale.h>

#include <cwchar>

namespace korvala {

namespace {

// Whether `text` is exactly one character in the encoding of the calling thread's locale.
bool IsOneCharacter(const char* text) {
    const std::size_t length = std::char_traits<char>::length(text);
    if (length == 0) {
        return false;
    }
    std::mbstate_t state{};
    return std::mbrlen(text, length, &state) == length;
}

}  // namespace

Separators ReadLocaleSeparators() {
    Separators separators;
    // A locale of our own, used on this thread only for the moment of reading, so that the
    // process's locale is left as it was.
    const locale_t user = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "", locale_t{});
    if (user == locale_t{}) {
        return separators;  // an unknown locale name: the C library would use "C" as well
    }
    const locale_t previous = uselocale(user);
    const char* decimal = nl_langinfo_l(RADIXCHAR, user);
    const char* thousands = nl_langinfo_l(THOUSEP, user);
    if (IsOneCharacter(decimal)) {
        separators.decimal = decimal;
    }
    if (IsOneCharacter(thousands)) {
        separators.thousands = thousands;
    }
    uselocale(previous);
    freelocale(user);
    return separators;
}

}  // namespace korvala
