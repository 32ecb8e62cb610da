// The blocks records are made of: shared by every thread while a walk is open, and a whole block
// the room a record is counted by.

#include "core/record_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

namespace korvala {
namespace {

TEST(RecordPool, ABlockGivenBackOnOneThreadIsTakenAgainOnAnother) {
    const RecordPool::Use walk;
    void* given = RecordPool::Take(40000);
    RecordPool::Give(given, 40000);
    void* taken = nullptr;
    std::thread([&taken] { taken = RecordPool::Take(50000); }).join();  // the same block size
    EXPECT_EQ(taken, given);
    RecordPool::Give(taken, 50000);
}

TEST(RecordPool, ARecordsRoomIsTheBlockItTakes) {
    constexpr std::size_t kLargest = RecordPool::kLargest;
    const struct {
        std::size_t needed;
        std::size_t room;
    } cases[] = {
        {100, 100},     {4096, 4096},         {4097, 8192},
        {40000, 65536}, {kLargest, kLargest}, {kLargest + 1, kLargest + 1},
    };
    const RecordPool::Use walk;
    for (const auto& each : cases) {
        RecordBytes bytes;
        ReserveRecordBytes(bytes, each.needed);
        EXPECT_EQ(bytes.capacity(), each.room) << each.needed;
    }
}

}  // namespace
}  // namespace korvala
