/*
 * Turns a walk's calls into JSON text gathered in one buffer. Each item first gets its separator
 * from BeginItem and then its object from AppendInfo; a directory's array stays open until the
 * matching LeaveDirectory. The stack of open file systems serves twice: empty, it means that the
 * next item is the root, and its last element is the parent's number. Calls must therefore nest,
 * with the root entered first and left last.
 */
#include "json_export_writer.h"

#include <utility>

#include "json_text.h"

namespace korvala {

namespace {

// Written in pieces of about this much: few system calls, little memory.
constexpr std::size_t kPieceSize = std::size_t{64} << 10;

// Null means that no "excluded" field is written: an unreadable directory gets read_error in
// AppendInfo instead.
const char* ExclusionOf(EntryMark mark) {
    switch (mark) {
        case EntryMark::PseudoFileSystem:
            return "kernfs";
        case EntryMark::Loop:
            return "frmlnk";
        case EntryMark::OtherFileSystem:
            return "otherfs";
        case EntryMark::NotCounted:
            return "pattern";
        case EntryMark::None:
        case EntryMark::Unreadable:
            break;
    }
    return nullptr;
}

}  // namespace

JsonExportWriter::JsonExportWriter(ByteOutput& output, ExportMetadata metadata, bool linksOnce)
    : output_(output), metadata_(std::move(metadata)), linksOnce_(linksOnce) {
    // The size is checked only after an item is appended, so the buffer runs past the piece size
    // by part of an item; the extra 4096 bytes usually hold that without reallocating.
    buffer_.reserve(kPieceSize + 4096);
}

// A comma is right before every item but the root, since the parent's own object always stands
// ahead of it in the array.
void JsonExportWriter::BeginItem() {
    if (openFileSystems_.empty()) {
        buffer_ += "[1,2,{\"progname\":";
        AppendJsonString(buffer_, metadata_.program);
        buffer_ += ",\"progver\":";
        AppendJsonString(buffer_, metadata_.version);
        buffer_ += ",\"timestamp\":";
        buffer_ += std::to_string(metadata_.timestamp);
        buffer_ += "},\n";
    } else {
        buffer_ += ",\n";
    }
}

void JsonExportWriter::AppendInfo(const EntryFacts& entry) {
    buffer_ += "{\"name\":";
    AppendJsonString(buffer_, entry.name);
    if (entry.mark == EntryMark::NotCounted) {
        buffer_ += ",\"excluded\":\"pattern\"}";
        return;
    }
    buffer_ += ",\"asize\":";
    buffer_ += std::to_string(entry.apparentSize);
    buffer_ += ",\"dsize\":";
    buffer_ += std::to_string(entry.allocatedSize);
    // The last element is still the parent's here, because EnterDirectory pushes a directory's own
    // number only after this call. With a parent on 0, an entry on 1 gets "dev":1 and one on 0
    // gets none.
    if (!openFileSystems_.empty() && entry.fileSystem != openFileSystems_.back()) {
        buffer_ += ",\"dev\":";
        buffer_ += std::to_string(entry.fileSystem);
    }
    if (linksOnce_ && entry.kind != EntryKind::Directory && entry.linkCount > 1) {
        buffer_ += ",\"ino\":";
        buffer_ += std::to_string(entry.inode);
        buffer_ += ",\"nlink\":";
        buffer_ += std::to_string(entry.linkCount);
        buffer_ += ",\"hlnkc\":true";
    }
    if (entry.kind == EntryKind::Other) {
        buffer_ += ",\"notreg\":true";
    }
    if (entry.mark == EntryMark::Unreadable) {
        buffer_ += ",\"read_error\":true";
    } else if (const char* exclusion = ExclusionOf(entry.mark)) {
        buffer_ += ",\"excluded\":\"";
        buffer_ += exclusion;
        buffer_ += '"';
    }
    buffer_ += '}';
}

void JsonExportWriter::EnterDirectory(const EntryFacts& directory) {
    BeginItem();
    buffer_ += '[';
    AppendInfo(directory);
    openFileSystems_.push_back(directory.fileSystem);
    WriteIfFull();
}

void JsonExportWriter::Entry(const EntryFacts& entry) {
    BeginItem();
    // A directory not entered is still a directory to a reader: an array of its entry alone.
    const bool directory =
        entry.kind == EntryKind::Directory && entry.mark != EntryMark::NotCounted;
    if (directory) {
        buffer_ += '[';
    }
    AppendInfo(entry);
    if (directory) {
        buffer_ += ']';
    }
    WriteIfFull();
}

void JsonExportWriter::LeaveDirectory() {
    buffer_ += ']';
    openFileSystems_.pop_back();
    if (openFileSystems_.empty()) {
        // The root's array is closed above; this bracket closes the outer one that BeginItem
        // opened with the metadata.
        buffer_ += "]\n";
        output_.Write(buffer_);
        buffer_.clear();
        output_.Flush();
        // Set last, so a Write or Flush that throws leaves it false.
        whole_ = true;
    }
}

void JsonExportWriter::WriteIfFull() {
    if (buffer_.size() >= kPieceSize) {
        output_.Write(buffer_);
        buffer_.clear();
    }
}

}  // namespace korvala
