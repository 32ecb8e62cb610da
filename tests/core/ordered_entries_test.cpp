// The ordered stage on its own: records that come in any order, from any thread, are emitted in
// the one-thread walk's order, and those that come ahead stay within the memory budget.

#include "core/ordered_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/core/recorded_stream.h"

namespace korvala {
namespace {

using testing::RecordedCall;
using testing::RecordingSink;

std::string Line(RecordedCall::Call call, const EntryFacts& facts) {
    return testing::Describe(RecordedCall{call, std::string(facts.name), facts});
}

// A directory tree described in memory: what a walk would list, with its facts.
struct Node {
    RecordedEntry facts;
    std::string name;
    EntryMark mark = EntryMark::None;  // for a directory not entered
    std::vector<Node> children;        // for a directory entered
};

Node File(std::string name, std::int64_t size, std::uint64_t inode, std::uint32_t links = 1,
          std::uint64_t device = 7) {
    Node node;
    node.name = std::move(name);
    node.facts =
        RecordedEntry{{}, EntryKind::File, true, false, 0, size, size + 100, device, inode, links};
    return node;
}

Node Directory(std::string name, std::uint64_t inode, std::vector<Node> children,
               EntryMark mark = EntryMark::None, std::uint64_t device = 7) {
    Node node;
    node.name = std::move(name);
    node.facts =
        RecordedEntry{{}, EntryKind::Directory, true, true, 0, 4096, 4096, device, inode, 2};
    node.mark = mark;
    node.children = std::move(children);
    return node;
}

Node Uncounted(std::string name) {
    Node node;
    node.name = std::move(name);
    node.facts.counted = false;
    return node;
}

// The records a walk would submit for `node`, its own first, every one keyed as the stage wants.
void MakeRecords(Node& node, std::uint64_t parent, std::uint32_t position, std::uint64_t& ids,
                 std::vector<DirectoryRecord>& records) {
    DirectoryRecord record;
    record.parent = parent;
    record.position = position;
    record.mark = node.mark;
    if (node.mark != EntryMark::None) {
        records.push_back(std::move(record));
        return;
    }
    record.id = ids++;
    std::uint32_t place = 0;
    std::vector<std::pair<Node*, std::uint32_t>> below;
    for (Node& child : node.children) {
        child.facts.name = child.name;
        child.facts.position = place;
        record.Append(child.facts);
        if (child.facts.awaited) {
            below.emplace_back(&child, place);
        }
        place += 3;  // positions need only grow
    }
    const std::uint64_t id = record.id;
    records.push_back(std::move(record));
    for (auto& [child, at] : below) {
        MakeRecords(*child, id, at, ids, records);
    }
}

// What the one-thread walk gives for `node`, written as RecordingSink writes it, with file
// systems numbered in order and, under disk usage, each file's later links not counted.
void Expect(const Node& node, bool diskUsage, std::map<std::uint64_t, std::uint32_t>& systems,
            std::map<std::uint64_t, int>& links, std::vector<std::string>& calls) {
    for (const Node& child : node.children) {
        EntryFacts facts;
        facts.name = child.name;
        facts.kind = child.facts.kind;
        if (!child.facts.counted) {
            facts.mark = EntryMark::NotCounted;
            facts.bytesCounted = false;
            calls.push_back(Line(RecordedCall::Call::Entry, facts));
            continue;
        }
        facts.apparentSize = child.facts.apparentSize;
        facts.allocatedSize = child.facts.allocatedSize;
        facts.inode = child.facts.inode;
        facts.linkCount = child.facts.linkCount;
        facts.fileSystem = systems.try_emplace(child.facts.device, systems.size()).first->second;
        if (diskUsage && child.facts.kind != EntryKind::Directory && child.facts.linkCount > 1) {
            facts.bytesCounted = links[child.facts.inode]++ == 0;
        }
        if (child.facts.kind == EntryKind::Directory && child.mark == EntryMark::None) {
            calls.push_back(Line(RecordedCall::Call::EnterDirectory, facts));
            Expect(child, diskUsage, systems, links, calls);
            calls.emplace_back("leave");
        } else {
            facts.mark = child.mark;
            calls.push_back(Line(RecordedCall::Call::Entry, facts));
        }
    }
}

std::vector<std::string> Expected(const Node& root, bool diskUsage) {
    std::map<std::uint64_t, std::uint32_t> systems{{root.facts.device, 0}};
    std::map<std::uint64_t, int> links;
    EntryFacts facts;
    facts.name = "/root";
    facts.kind = EntryKind::Directory;
    facts.apparentSize = root.facts.apparentSize;
    facts.allocatedSize = root.facts.allocatedSize;
    facts.inode = root.facts.inode;
    facts.linkCount = root.facts.linkCount;
    facts.bytesCounted = false;
    std::vector<std::string> calls{Line(RecordedCall::Call::EnterDirectory, facts)};
    Expect(root, diskUsage, systems, links, calls);
    calls.emplace_back("leave");
    return calls;
}

// A tree with every kind of entry the stage passes on: files, hard links met in a subdirectory
// before the root's own link, names left out, directories not entered for each reason, another
// file system, an empty directory.
Node EveryKindOfEntry() {
    return Directory(
        "", 1,
        {File("f0", 10, 10),
         Directory("d1", 11, {File("link-first", 5, 50, 2), Directory("empty", 12, {})}),
         Uncounted(".hidden"), Directory("loop", 1, {}, EntryMark::Loop),
         File("link-later", 5, 50, 2), Directory("proc", 13, {}, EntryMark::PseudoFileSystem),
         Directory("out", 14, {}, EntryMark::Unreadable),
         Directory("mnt", 15, {File("there", 3, 60, 1, 9)}, EntryMark::None, 9),
         Directory("other", 16, {}, EntryMark::OtherFileSystem, 8)});
}

// Runs the stage on `records`, submitted in their order, then emitted.
std::vector<std::string> EmitAll(const Node& root, std::vector<DirectoryRecord> records,
                                 const CountingRule& rule, std::size_t budget,
                                 std::size_t* peak = nullptr, std::size_t* spilled = nullptr) {
    RecordingSink sink;
    OrderedEntries stage(sink, "/root", rule, budget);
    stage.SetRoot(root.facts);
    for (DirectoryRecord& record : records) {
        stage.Submit(std::move(record));
    }
    EXPECT_TRUE(stage.Emit(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    if (peak != nullptr) {
        *peak = stage.PeakHeld();
    }
    if (spilled != nullptr) {
        *spilled = stage.SpilledRecords();
    }
    return testing::Describe(sink.calls);
}

TEST(OrderedEntries, EmitsInOrderWhateverOrderTheRecordsComeIn) {
    for (const bool diskUsage : {false, true}) {
        Node root = EveryKindOfEntry();
        std::vector<DirectoryRecord> records;
        std::uint64_t ids = 1;
        MakeRecords(root, DirectoryRecord::kNoParent, 0, ids, records);
        const std::vector<std::string> expected = Expected(root, diskUsage);
        std::reverse(records.begin(), records.end());
        EXPECT_EQ(EmitAll(root, std::move(records), CountingRule{.diskUsage = diskUsage},
                          OrderedEntries::kHeldBudget),
                  expected)
            << "disk usage " << diskUsage;
    }
}

// A root whose first subdirectory holds most of the tree, which comes last: everything else
// is ahead of its turn, and past the budget goes to the temporary file.
Node FirstSubtreeHoldsMost(std::uint64_t& inode) {
    std::vector<Node> first;
    for (int i = 0; i < 200; ++i) {
        std::vector<Node> files;
        files.reserve(50);
        for (int j = 0; j < 50; ++j) {
            files.push_back(File("file-with-a-longish-name-" + std::to_string(j), j, inode++));
        }
        first.push_back(Directory("sub" + std::to_string(i), inode++, std::move(files)));
    }
    std::vector<Node> top{Directory("first", inode++, std::move(first))};
    for (int i = 0; i < 20; ++i) {
        Node file = File("f", 1, inode++);
        top.push_back(Directory("later" + std::to_string(i), inode++, {std::move(file)}));
    }
    return Directory("", inode++, std::move(top));
}

TEST(OrderedEntries, HoldsWhatComesAheadWithinItsBudget) {
    std::uint64_t inode = 100;
    Node root = FirstSubtreeHoldsMost(inode);
    std::vector<DirectoryRecord> records;
    std::uint64_t ids = 1;
    MakeRecords(root, DirectoryRecord::kNoParent, 0, ids, records);
    const std::vector<std::string> expected = Expected(root, false);
    std::size_t largest = 0;
    for (const DirectoryRecord& record : records) {
        largest = std::max(largest, record.entries.capacity() + OrderedEntries::kIndexBytes);
    }
    // The root and "first" come last, with the first half of first's subdirectories.
    std::rotate(records.begin(), records.begin() + 102, records.end());
    constexpr std::size_t kBudget = std::size_t{16} << 10;
    std::size_t peak = 0;
    std::size_t spilled = 0;
    EXPECT_EQ(EmitAll(root, std::move(records), CountingRule{}, kBudget, &peak, &spilled),
              expected);
    EXPECT_GT(spilled, 100U);
    EXPECT_LE(peak, kBudget + largest + spilled * OrderedEntries::kIndexBytes);
}

// Records from several threads at once, while the stage emits and waits for those not come.
TEST(OrderedEntries, TakesRecordsFromOtherThreadsWhileItEmits) {
    std::uint64_t inode = 100;
    Node root = FirstSubtreeHoldsMost(inode);
    std::vector<DirectoryRecord> records;
    std::uint64_t ids = 1;
    MakeRecords(root, DirectoryRecord::kNoParent, 0, ids, records);
    const std::vector<std::string> expected = Expected(root, false);
    std::shuffle(records.begin(), records.end(), std::mt19937(23));
    RecordingSink sink;
    OrderedEntries stage(sink, "/root", CountingRule{}, std::size_t{32} << 10);
    stage.SetRoot(root.facts);
    std::vector<std::thread> producers;
    constexpr std::size_t kProducers = 4;
    for (std::size_t p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (std::size_t i = p; i < records.size(); i += kProducers) {
                stage.Submit(std::move(records[i]));
            }
        });
    }
    while (!stage.Emit(std::chrono::steady_clock::now() + std::chrono::milliseconds(1))) {
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    EXPECT_EQ(testing::Describe(sink.calls), expected);
}

}  // namespace
}  // namespace korvala
