/*
 * Formats a byte count with the shell's own function; a failure gives an empty string.
 */
#include "data_size_text.h"

#include <shlwapi.h>

namespace korvala::win32 {

std::wstring DataSizeText(std::int64_t bytes) {
    wchar_t text[64] = {};
    if (StrFormatByteSizeW(bytes, text, 64) == nullptr) {
        return {};
    }
    return text;
}

}  // namespace korvala::win32
