#pragma once

#include <string>
#include <string_view>

namespace korvala {

// Appends `bytes` to `out` as a JSON string, quotes included. Only what JSON forbids in a string
// is escaped: the quote and the backslash, and the control characters below 0x20 (\b \f \n \r \t
// by name, the others as \u00XX). Every other byte is written as it is, so a name that is not
// UTF-8 keeps its bytes: the readers of the export take a name's bytes as the file's own rather
// than reject it, and no byte is changed for one that looks like another character.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace korvala
