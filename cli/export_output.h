#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/breakdown/byte_output.h"
#include "core/scan.h"

namespace korvala::cli {

// Where --export writes. For a FILE, a temporary file beside it, renamed over FILE by Commit once
// the scan is whole, so that FILE is replaced whole or not at all: the temporary file is removed
// when the output is destroyed uncommitted (a failed scan) and, on Linux, when the program is
// ended by SIGINT or SIGTERM. A FILE that is not a regular file (a device, a FIFO) is written
// directly. "-" is standard output, written as it comes: a scan that fails there stops with its
// arrays open.
class ExportOutput final : public ByteOutput {
public:
    explicit ExportOutput(const std::string& file);
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;
    ~ExportOutput() override;

    void Write(std::string_view bytes) override;
    void Flush() override;
    // Puts the file written in FILE's place.
    void Commit();
    // What the scan is to leave out when it lies in the tree: the file being written, and FILE as
    // it stands, which the export replaces. Empty where the system gives no identities.
    std::vector<LeftOutFile> Written() const;
    // Whether it writes to standard output.
    bool IsStandardOutput() const { return standardOutput_; }

private:
    std::string file_;       // as given, for what an error names
    std::string path_;       // FILE in full: the scan changes the current directory
    std::string temporary_;  // in full; empty when FILE is written directly
    bool standardOutput_;
    bool committed_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace korvala::cli
