#include <locale.h>

#include <cwchar>

#include "display_columns.h"

namespace korvala::cli {

std::size_t CharacterColumns(char32_t character) {
    if (character >= 0x20 && character < 0x7F) {
        return 1;
    }
    // The text is UTF-8 whatever the user's locale, and so is what a terminal shows: its widths
    // are the C library's for UTF-8, on this thread only.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) {
        return character >= 0x1100 ? 2 : 1;
    }
    const locale_t previous = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(character));
    uselocale(previous);
    // A control character moves the cursor as it likes; one column is as good a guess as any.
    return columns < 0 ? 1 : static_cast<std::size_t>(columns);
}

}  // namespace korvala::cli
