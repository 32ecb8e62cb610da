/*
 * Turns the outcome of looking up a line's size into English text: the figures in full for a sized
 * line, a reason for one without figures, nothing for the state None. Both text functions branch
 * on that state and build their counts through one helper, so grouping and the choice of singular
 * or plural agree between them. Nothing is kept between calls: the separators and the budget come
 * from the caller.
 */
#include "size_texts.h"

namespace korvala {

namespace {

std::string Counted(std::int64_t value, std::string_view one, std::string_view many,
                    const Separators& separators) {
    return GroupedNumber(value, separators) + " " + std::string(value == 1 ? one : many);
}

std::string NotEnteredText(EntryMark mark) {
    switch (mark) {
        case EntryMark::Loop:
            return "No size: it leads back into the scanned tree, so the scan counted it as a "
                   "folder without entering it";
        case EntryMark::PseudoFileSystem:
            return "No size: a kernel's pseudo file system, which the scan counted as a folder "
                   "without entering it";
        case EntryMark::OtherFileSystem:
            return "No size: on another file system, which the scan counted as a folder without "
                   "entering it";
        // A mark without a case of its own is reported as unreadable, so a new kind of mark needs
        // its own case above.
        default:
            return "No size: the scan could not read it and counted it as an empty folder";
    }
}

}  // namespace

std::string GroupedNumber(std::int64_t value, const Separators& separators) {
    const bool negative = value < 0;
    // Wraps a negative value modulo 2^64; subtracting it from 0, still unsigned, then gives the
    // magnitude, so -5 yields 5. Negating the signed value would overflow for the smallest 64-bit
    // number.
    const auto magnitude = static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(negative ? 0 - magnitude : magnitude);
    std::string grouped = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, this one included, are a multiple
        // of three: "1234567" gets one at i = 1 (6 left) and at i = 4 (3 left). The test i > 0
        // keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += separators.thousands;
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string LineSizeText(const LineSize& size, const Separators& separators, std::size_t budget) {
    using State = LineSize::State;
    switch (size.state) {
        case State::None:
            return {};
        case State::Sized:
            return Counted(size.figures.bytes, "byte", "bytes", separators) + " in " +
                   Counted(size.figures.files, "file", "files", separators) + " and " +
                   Counted(size.figures.folders, "folder", "folders", separators);
        case State::Link:
            return "No size: a link, which the scan did not follow";
        case State::NotEntered:
            return NotEnteredText(size.mark);
        case State::NotCounted:
            return "No size: the scan does not count names beginning with \".\"";
        case State::Replaced:
            return "No size: not the directory the scan measured here; scan again for its size";
        case State::NotInScan:
            return "No size: made since the scan; scan again for its size";
        case State::BeyondBudget:
            // The shift divides by 1,048,576 and drops the remainder: 67,108,864 bytes read as 64.
            return "No size: past " + std::to_string(budget >> 20) +
                   " MB of sizes the scan kept those of the upper levels only";
    }
    return {};
}

std::string CurrentDirectoryText(const LineSize& size, const Separators& separators,
                                 std::string_view made) {
    if (size.state != LineSize::State::Sized) {
        return {};
    }
    return Counted(size.figures.ownBytes, "byte", "bytes", separators) +
           " in the files directly in it\nScanned " + std::string(made);
}

}  // namespace korvala
