#include "display_columns.h"

namespace korvala::cli {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point of the valid sequence that begins `text`, and its length; a length of 0 when
// the first byte begins none (a stray continuation byte, a cut or overlong sequence, a surrogate
// or a value past U+10FFFF).
std::size_t Decode(std::string_view text, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuationByte(byte)) {
            return 0;
        }
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

ShownCharacter FirstCharacter(std::string_view text) {
    char32_t codePoint = 0;
    const std::size_t length = Decode(text, codePoint);
    if (length == 0) {
        return {1, CharacterColumns(kReplacementCharacter)};
    }
    return {length, CharacterColumns(codePoint)};
}

std::size_t DisplayColumns(std::string_view text) {
    std::size_t columns = 0;
    while (!text.empty()) {
        const ShownCharacter character = FirstCharacter(text);
        columns += character.columns;
        text.remove_prefix(character.bytes);
    }
    return columns;
}

}  // namespace korvala::cli
