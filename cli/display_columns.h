#pragma once

#include <cstddef>
#include <string_view>

namespace korvala::cli {

// The columns a terminal (Linux) or a console (Windows) takes to show one character: 2 for a wide
// one (CJK, most emoji), 0 for one that joins the character before it (Linux only: a console on
// Windows may give it a cell of its own), 1 otherwise, also for a control character. Where the
// system cannot say, the count errs on the wide side: a line then ends a column or two early
// instead of wrapping onto a second row.
std::size_t CharacterColumns(char32_t character);

// One character of UTF-8 text: how many bytes it takes and its columns. A byte that begins no
// valid sequence is a character of its own, shown as one replacement character.
struct ShownCharacter {
    std::size_t bytes;
    std::size_t columns;
};

// The first character of `text`, which must not be empty.
ShownCharacter FirstCharacter(std::string_view text);

// The columns `text` (UTF-8) takes on a terminal.
std::size_t DisplayColumns(std::string_view text);

}  // namespace korvala::cli
