/*
 * Converts between UTF-8 and UTF-16 in two calls each way: the first, given no buffer, returns the
 * size needed, and the second fills it. With no flags set, malformed input is replaced rather than
 * refused.
 */
#include "utf8.h"

#include <windows.h>

namespace korvala {

std::wstring WideFromUtf8(std::string_view text) {
    std::wstring wide;
    // The system's conversion fails on a length of 0, so empty text returns early.
    if (text.empty()) {
        return wide;
    }
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    wide.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
    return wide;
}

void AppendUtf8(std::wstring_view text, std::string& out) {
    if (text.empty()) {
        return;
    }
    const int length = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    // Text already in `out` is kept: with 3 bytes there, writing starts at offset 3.
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data() + start, bytes, nullptr,
                        nullptr);
}

std::string Utf8FromWide(std::wstring_view text) {
    std::string utf8;
    AppendUtf8(text, utf8);
    return utf8;
}

}  // namespace korvala
