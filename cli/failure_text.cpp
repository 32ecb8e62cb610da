/*
 * Turns errors and paths into text for the terminal. Both path functions return a path without
 * control characters unchanged, apart from the listed form's extra case, and pass others to one
 * quoting routine. The same test decides whether to quote and which bytes to escape, so the two
 * agree.
 */
#include "failure_text.h"

#include "core/errors.h"
#include "core/scan_texts.h"

namespace korvala::cli {

namespace {

// The length of the control character at the start of `text`, or 0 when it begins none: a C0
// control or DEL (one byte), or a C1 control in UTF-8 (U+0080 to U+009F, two bytes).
std::size_t ControlAt(std::string_view text) {
    // Reads the first byte unchecked, so `text` must not be empty; both callers pass a suffix that
    // starts before the end.
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte < 0x20 || byte == 0x7F) {
        return 1;
    }
    if (byte == 0xC2 && text.size() > 1) {
        const auto next = static_cast<unsigned char>(text[1]);
        // C2 85 (U+0085) gives 2, while C2 A0 (U+00A0, a no-break space) gives 0.
        return next >= 0x80 && next <= 0x9F ? 2 : 0;
    }
    return 0;
}

bool HoldsControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ControlAt(text.substr(i)) != 0) {
            return true;
        }
    }
    return false;
}

void AppendHexEscape(unsigned char byte, std::string& text) {
    constexpr char kDigits[] = "0123456789abcdef";
    text += "\\x";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];  // always two digits: $'\x1b5' would read one byte 0x1b5
}

std::string Quoted(std::string_view path) {
    std::string shown = "$'";
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t control = ControlAt(path.substr(i));
        if (control == 0) {
            // Within $'...' a backslash starts an escape and a single quote ends the string, so
            // each needs a backslash before it.
            if (path[i] == '\\' || path[i] == '\'') {
                shown += '\\';
            }
            shown += path[i++];
            continue;
        }
        switch (path[i]) {
            case '\t':
                shown += "\\t";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            default:
                // A C1 control is escaped byte by byte: U+0085 becomes \xc2\x85.
                for (std::size_t j = 0; j < control; ++j) {
                    AppendHexEscape(static_cast<unsigned char>(path[i + j]), shown);
                }
        }
        i += control;
    }
    return shown + "'";
}

}  // namespace

std::string ShownPath(std::string_view path) {
    return HoldsControl(path) ? Quoted(path) : std::string(path);
}

std::string ListedPath(std::string_view path) {
    // The path $'a' is listed as $'$\'a\'', which reads back as the name itself.
    return HoldsControl(path) || path.starts_with("$'") ? Quoted(path) : std::string(path);
}

std::string FailureText(const std::exception& error) {
    std::string text;
    if (const auto* failed = dynamic_cast<const EInOutError*>(&error);
        failed != nullptr && !failed->Path().empty()) {
        text = ShownPath(failed->Path()) + ": ";
    }
    return text + MessageWithFullStop(ErrorMessageOf(error));
}

}  // namespace korvala::cli
