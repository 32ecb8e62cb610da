/*
 * Builds the texts of a scan: progress line, result lines and error message. The builder's
 * constructor lays down a fixed prefix once; each Build cuts the buffer back to it and appends the
 * new figures. ProgressCaption goes through the same builder for a single line.
 */
#include "scan_texts.h"

#include <charconv>

#include "decimal.h"
#include "number_text.h"

namespace korvala {

namespace {

constexpr std::string_view kAfterRoot = "  ";
constexpr std::string_view kAfterOrdinal = "  files and folders    Size: ";
// Below this, the general form of an integer is its plain digits.
constexpr std::int64_t kFirstScientific = 1'000'000'000'000'000;

template <typename Integer>
void AppendDecimal(std::string& text, Integer value) {
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room and its error needs no check.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
}

}  // namespace

ProgressLineBuilder::ProgressLineBuilder(std::string_view root, const Separators& separators)
    : line_(root), separators_(separators) {
    line_ += kAfterRoot;
    prefixLength_ = line_.size();
    line_.reserve(prefixLength_ + kAfterOrdinal.size() + 48);
}

std::string_view ProgressLineBuilder::Build(std::int32_t itemCount, std::int64_t totalSize) {
    line_.resize(prefixLength_);
    AppendDecimal(line_, itemCount);
    line_ += kAfterOrdinal;
    // 999999999999999 still prints as plain digits; one more, or a negative total, goes to
    // FormatGeneral.
    if (totalSize >= 0 && totalSize < kFirstScientific) {
        AppendDecimal(line_, totalSize);
    } else {
        line_ += FormatGeneral(totalSize, separators_);
    }
    return line_;
}

std::string ProgressCaption(std::string_view root, std::int32_t itemCount, std::int64_t totalSize,
                            const Separators& separators) {
    // Copied because the view points into a temporary builder that is gone after this statement.
    return std::string(ProgressLineBuilder(root, separators).Build(itemCount, totalSize));
}

std::array<std::string, 4> ResultLines(std::int32_t folderCount, std::int32_t fileCount,
                                       std::int64_t fileBytes, std::string_view root,
                                       const Separators& separators) {
    return {
        FormatGeneral(folderCount, separators) + " folders ",
        FormatGeneral(fileCount, separators) + " files " + FormatGeneral(fileBytes, separators) +
            " bytes",
        FormatNumber(Decimal::FromQuotient(fileBytes, 1024), 12, 2, separators) + " kilobytes",
        "In tree " + std::string(root),
    };
}

std::string MessageWithFullStop(std::string_view message) {
    std::string text(message);
    // Compared as unsigned, or a final UTF-8 byte above 127 would count as negative where char is
    // signed and get no full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

}  // namespace korvala
