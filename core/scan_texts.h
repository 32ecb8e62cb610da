#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "separators.h"

namespace korvala {

// The progress line: root, "  ", the ordinal, "  files and folders    Size: ", and the total size
// in general form, as "/data  17  files and folders    Size: 512".
std::string ProgressCaption(std::string_view root, std::int32_t itemCount, std::int64_t totalSize,
                            const Separators& separators);

// Builds progress lines for one root into a reused buffer: the walk makes one for every entry,
// so this keeps the root and the fixed pieces in place and rewrites only the numbers.
class ProgressLineBuilder {
public:
    ProgressLineBuilder(std::string_view root, const Separators& separators);

    // The line for these figures; valid until the next call.
    std::string_view Build(std::int32_t itemCount, std::int64_t totalSize);

private:
    std::string line_;
    std::size_t prefixLength_;
    Separators separators_;
};

// The four result lines: "<folders> folders ", "<files> files <bytes> bytes",
// "<bytes/1024 with two decimals> kilobytes", "In tree <root>".
std::array<std::string, 4> ResultLines(std::int32_t folderCount, std::int32_t fileCount,
                                       std::int64_t fileBytes, std::string_view root,
                                       const Separators& separators);

// An error message as the error report shows it: a "." is appended when the message is not empty
// and its last character sorts after "." ("File access denied" becomes "File access denied.").
std::string MessageWithFullStop(std::string_view message);

}  // namespace korvala
