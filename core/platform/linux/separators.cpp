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
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{}) {
        return separators;  // an unknown locale name: the C library would use "C" as well
    }
    // The separators are bytes in LC_NUMERIC's own encoding, which need not be LC_CTYPE's (a
    // French LC_NUMERIC beside an LC_CTYPE of "C"), so they are judged by the character type of
    // the LC_NUMERIC locale itself.
    const locale_t judged =
        newlocale(LC_CTYPE_MASK, nl_langinfo_l(NL_LOCALE_NAME(LC_NUMERIC), numeric), numeric);
    if (judged == locale_t{}) {
        freelocale(numeric);
        return separators;
    }
    const locale_t previous = uselocale(judged);
    const char* decimal = nl_langinfo_l(RADIXCHAR, judged);
    const char* thousands = nl_langinfo_l(THOUSEP, judged);
    if (IsOneCharacter(decimal)) {
        separators.decimal = decimal;
    }
    if (IsOneCharacter(thousands)) {
        separators.thousands = thousands;
    }
    uselocale(previous);
    freelocale(judged);  // newlocale took `numeric` into `judged`
    return separators;
}

}  // namespace korvala
