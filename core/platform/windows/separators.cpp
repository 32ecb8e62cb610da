#include "core/separators.h"

#include <windows.h>

#include "utf8.h"

namespace korvala {

namespace {

// The setting as UTF-8 when it is exactly one character (one UTF-16 unit, or a surrogate pair).
bool ReadOneCharacter(LCTYPE type, std::string& separator) {
    wchar_t text[8] = {};
    const int units = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 8);
    // The count includes the terminating NUL.
    const bool pair = units == 3 && IS_HIGH_SURROGATE(text[0]) && IS_LOW_SURROGATE(text[1]);
    const bool single = units == 2 && !IS_HIGH_SURROGATE(text[0]) && !IS_LOW_SURROGATE(text[0]);
    if (!single && !pair) {
        return false;
    }
    separator = Utf8FromWide({text, static_cast<std::size_t>(units - 1)});
    return true;
}

}  // namespace

Separators ReadLocaleSeparators() {
    Separators separators;
    ReadOneCharacter(LOCALE_SDECIMAL, separators.decimal);
    ReadOneCharacter(LOCALE_STHOUSAND, separators.thousands);
    return separators;
}

}  // namespace korvala
