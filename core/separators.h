#pragma once

#include <string>

namespace korvala {

// The decimal and thousands separators of number texts; each holds exactly one character
// (which may take more than one byte).
struct Separators {
    std::string decimal = ".";
    std::string thousands = ",";

    bool operator==(const Separators&) const = default;
};

// Reads the separators of the user's locale (LC_ALL, LC_NUMERIC, LANG, as the C library resolves
// them). A separator that is not exactly one character falls back to "." or ",". Programs read this
// once at start-up and pass it on; nothing here changes the process's locale.
Separators ReadLocaleSeparators();

}  // namespace korvala
