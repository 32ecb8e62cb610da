// The export's text, from recorded streams: its shape, each entry's fields and flags, the
// escaping of names, and a walk that stops before its end.

#include "core/breakdown/json_export_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/breakdown/json_text.h"
#include "tests/core/recorded_stream.h"

namespace korvala {
namespace {

using testing::Enter;
using testing::File;
using testing::Leave;
using testing::RecordedCall;
using testing::Replay;

// Gathers what the writer hands over and counts the flushes, so that a test can tell text already
// written from text the writer still holds back.
class StringOutput final : public ByteOutput {
public:
    void Write(std::string_view bytes) override { text += bytes; }
    void Flush() override { ++flushes; }
    std::string text;
    int flushes = 0;
};

struct Exported {
    std::string text;
    bool whole;
};

// Replays the calls into a new writer and takes the text while that writer is still alive. After
// an unfinished walk, what it has not yet handed to the output is therefore missing from the
// result.
Exported Export(const std::vector<RecordedCall>& calls, bool linksOnce = false) {
    StringOutput output;
    JsonExportWriter writer(output, {"korvala-scan", "1.2", 1700000000}, linksOnce);
    Replay(calls, writer);
    return {output.text, writer.Whole()};
}

// The outer array opened here stays open through the whole export; the last "]" of a finished one
// closes it.
constexpr std::string_view kHeader =
    R"([1,2,{"progname":"korvala-scan","progver":"1.2","timestamp":1700000000},)"
    "\n";

TEST(JsonExportWriter, WritesDirectoriesAsArraysOfTheirOwnEntryAndWhatTheyHold) {
    const Exported exported = Export({Enter("/data"), File("a", 3), Enter("sub"), File("b", 5000),
                                      Leave(), Enter("empty"), Leave(), Leave()});
    EXPECT_TRUE(exported.whole);
    // A directory's sizes are its own, not its subtree's: /data shows 4096 though its files hold
    // 5003 bytes. A closing bracket joins the line of the last entry inside, so "b" ends with the
    // one for "sub", and "empty" ends with three: its own, that of /data and the outer array's.
    // The 5000 bytes of "b" take two blocks of 4096, hence 8192.
    EXPECT_EQ(exported.text, std::string(kHeader) +
                                 R"([{"name":"/data","asize":4096,"dsize":4096},)"
                                 "\n"
                                 R"({"name":"a","asize":3,"dsize":4096},)"
                                 "\n"
                                 R"([{"name":"sub","asize":4096,"dsize":4096},)"
                                 "\n"
                                 R"({"name":"b","asize":5000,"dsize":8192}],)"
                                 "\n"
                                 R"([{"name":"empty","asize":4096,"dsize":4096}]]])"
                                 "\n");
}

TEST(JsonExportWriter, FlagsEachEntryAsTheWalkMarkedIt) {
    // Starts from a file of 10 bytes and changes only kind and mark, so the lines expected below
    // differ just in what those two decide. A marked directory is one call with no Leave, as the
    // walk does not enter it.
    auto marked = [](std::string name, EntryKind kind, EntryMark mark) {
        RecordedCall call = File(std::move(name), 10);
        call.facts.kind = kind;
        call.facts.mark = mark;
        return call;
    };
    RecordedCall hidden = marked(".git", EntryKind::Directory, EntryMark::NotCounted);
    hidden.facts.apparentSize = hidden.facts.allocatedSize = 0;
    // Only "mnt" is expected to carry "dev", as its file system differs from that of the directory
    // around it. "on-mnt" has the same number as its parent and shows none.
    RecordedCall other = Enter("mnt");
    other.facts.fileSystem = 1;
    RecordedCall onOther = File("on-mnt", 1);
    onOther.facts.fileSystem = 1;
    RecordedCall link = File("twice", 10);
    link.facts.linkCount = 2;
    link.facts.inode = 77;
    const std::vector<RecordedCall> calls{
        Enter("/r"),
        marked("proc", EntryKind::Directory, EntryMark::PseudoFileSystem),
        marked("loop", EntryKind::Directory, EntryMark::Loop),
        marked("usb", EntryKind::Directory, EntryMark::OtherFileSystem),
        marked("locked", EntryKind::Directory, EntryMark::Unreadable),
        marked("fifo", EntryKind::Other, EntryMark::None),
        hidden,
        link,
        other,
        onOther,
        Leave(),
        Leave()};
    // Splits at each newline and drops whatever follows the last one; a finished export ends in a
    // newline, so nothing is lost.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::size_t begin = 0;
        for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos;
             begin = end + 1) {
            split.push_back(text.substr(begin, end - begin));
        }
        return split;
    };
    const std::vector<std::string> counted = lines(Export(calls).text);
    // One line for the header, one for /r and one for each of the nine entries below it. It must
    // hold before the lines are indexed.
    ASSERT_EQ(counted.size(), 11U);
    EXPECT_EQ(counted[2], R"([{"name":"proc","asize":10,"dsize":4096,"excluded":"kernfs"}],)");
    EXPECT_EQ(counted[3], R"([{"name":"loop","asize":10,"dsize":4096,"excluded":"frmlnk"}],)");
    EXPECT_EQ(counted[4], R"([{"name":"usb","asize":10,"dsize":4096,"excluded":"otherfs"}],)");
    EXPECT_EQ(counted[5], R"([{"name":"locked","asize":10,"dsize":4096,"read_error":true}],)");
    EXPECT_EQ(counted[6], R"({"name":"fifo","asize":10,"dsize":4096,"notreg":true},)");
    // An entry not counted is a plain object without sizes even when it is a directory, unlike the
    // marked directories above, which are arrays holding only themselves.
    EXPECT_EQ(counted[7], R"({"name":".git","excluded":"pattern"},)");
    // The link count of 2 and the inode are left out here, because this export does not count
    // links once.
    EXPECT_EQ(counted[8], R"({"name":"twice","asize":10,"dsize":4096},)");
    EXPECT_EQ(counted[9], R"([{"name":"mnt","asize":4096,"dsize":4096,"dev":1},)");
    EXPECT_EQ(counted[10], R"({"name":"on-mnt","asize":1,"dsize":4096}]]])");
    // Links once: the readers are told which entries are one file.
    const std::vector<std::string> once = lines(Export(calls, true).text);
    EXPECT_EQ(once[8],
              R"({"name":"twice","asize":10,"dsize":4096,"ino":77,"nlink":2,"hlnkc":true},)");
    EXPECT_EQ(once[9], counted[9]);  // never for a directory
}

TEST(JsonExportWriter, WalkThatStopsLeavesTheArraysOpen) {
    const Exported exported = Export({Enter("/r"), Enter("a"), File("f", 1)});
    EXPECT_FALSE(exported.whole);
    EXPECT_EQ(exported.text, "");  // nothing full enough to write yet, and never the end
    // The same writer takes every Replay below, so the entries all land in the one directory left
    // open.
    StringOutput output;
    JsonExportWriter writer(output, {"p", "v", 0}, false);
    Replay({Enter("/r")}, writer);
    // Each entry is a line of 76 bytes with its newline, so 5000 of them make about 380,000 bytes,
    // well past the 65,536 looked for below.
    for (int i = 0; i < 5000; ++i) {
        Replay({File(std::string(40, 'x'), 1)}, writer);
    }
    EXPECT_FALSE(writer.Whole());
    EXPECT_GT(output.text.size(), std::size_t{64} << 10);  // written in pieces as they fill
    // The search starts where the array of /r opens. The names are all "x", so a "]" found there
    // could only be an array closed too early.
    EXPECT_EQ(output.text.find(']', output.text.find("\n[")), std::string::npos);
    EXPECT_EQ(output.flushes, 0);
}

TEST(JsonText, EscapesOnlyWhatJsonForbidsAndKeepsEveryOtherByte) {
    struct Case {
        std::string_view name;
        std::string_view json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"quote\"back\\slash", R"("quote\"back\\slash")"},
        {"line\nbreak\ttab\rcr", R"("line\nbreak\ttab\rcr")"},
        {std::string_view("\x01\x1f\x7f", 3), R"("\u0001\u001f)"
                                              "\x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"not\xff\xfeutf8", "\"not\xff\xfeutf8\""},
        {"$'", R"("$'")"},
    };
    for (const Case& c : cases) {
        // The function appends, quotes included, so each case needs a fresh string.
        std::string out;
        AppendJsonString(out, c.name);
        EXPECT_EQ(out, c.json) << c.name;
    }
}

}  // namespace
}  // namespace korvala
