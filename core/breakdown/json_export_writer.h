#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_output.h"
#include "core/entry_sink.h"

namespace korvala {

// What the export's metadata names: the program, its version, and the time the file was made
// (seconds since 1970; the caller's choice, e.g. SOURCE_DATE_EPOCH for a reproducible file).
struct ExportMetadata {
    std::string program;
    std::string version;
    std::int64_t timestamp = 0;
};

// Writes the walk it is fed as the JSON export format of major version 1, minor 2, that disk
// usage browsers load:
//
//   [1,2,{"progname":"korvala-scan","progver":"1.0","timestamp":1700000000},
//   [{"name":"/data","asize":4096,"dsize":4096},
//   {"name":"f","asize":3,"dsize":4096},
//   [{"name":"sub","asize":4096,"dsize":4096}]]]
//
// A directory is an array whose first element is its own entry; every size is the entry's own
// (asize apparent, dsize allocated), never a subtree's: readers add them up. A directory counted
// but not entered is an array of its entry alone, flagged: excluded "kernfs" (pseudo file
// system), "frmlnk" (a loop back into the tree), "otherfs" (another file system), or read_error
// (not listed). A name the counting rule leaves out is an object flagged excluded "pattern" with
// no sizes. notreg marks what is neither a regular file nor a directory. dev (the walk's own
// number of the file system) is written where it differs from the parent's. ino, nlink and hlnkc
// are written only when `linksOnce` (the disk-usage rule), for non-directories of more than one
// link, so that without it readers count each link each time, as the walk does.
//
// The bytes go to `output` in pieces as they fill; the last are flushed at the root's end. A
// walk that stops before it leaves the arrays open, so a reader never takes it for a whole one.
class JsonExportWriter final : public EntrySink {
public:
    JsonExportWriter(ByteOutput& output, ExportMetadata metadata, bool linksOnce);
    JsonExportWriter(const JsonExportWriter&) = delete;
    JsonExportWriter& operator=(const JsonExportWriter&) = delete;

    void EnterDirectory(const EntryFacts& directory) override;
    void Entry(const EntryFacts& entry) override;
    void LeaveDirectory() override;

    // Whether the root's end has been written and flushed: the file is whole.
    bool Whole() const { return whole_; }

private:
    void BeginItem();
    void AppendInfo(const EntryFacts& entry);
    void WriteIfFull();

    ByteOutput& output_;
    ExportMetadata metadata_;
    bool linksOnce_;
    std::string buffer_;
    // The file system of every directory open, the innermost last.
    std::vector<std::uint32_t> openFileSystems_;
    bool whole_ = false;
};

}  // namespace korvala
