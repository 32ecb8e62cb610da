#pragma once

#include <cstdint>

#include "record_bytes.h"

namespace korvala {

struct DirectoryRecord;

// Where the workers of a walk that orders its entries put the record of every directory they
// list: the ordered stage itself (OrderedEntries), or, in a process that walks part of a tree
// for another, what carries the records to that process's stage (ForwardedRecords).
class RecordStage {
public:
    virtual ~RecordStage() = default;

    // A number for a directory's record that no other record of the walk has. Any thread.
    virtual std::uint64_t NewId() = 0;
    // Takes a record, and gives back room for the worker's next one (or none). Any thread.
    virtual RecordBytes Submit(DirectoryRecord record) = 0;
    // The walk has stopped: nothing waits for records any more.
    virtual void Stop() = 0;
    // Files whose counted bytes are below this may go into a record's `files` instead of its
    // entries (OrderedEntries::SummarizedBelow); EntrySink::kEveryEntry, the default: none.
    virtual std::int64_t SummarizedBelow() const;
};

}  // namespace korvala
