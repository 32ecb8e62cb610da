/*
 * Keeps freed blocks in one locked list per power of two, so a block freed on one thread can serve
 * another. Take and Give both find the list from the byte count, so a block must go back with a
 * count that rounds to the same power. Give keeps blocks only while a Use lives, and the end of
 * the last Use empties the lists.
 */
#include "record_bytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <new>

namespace korvala {

namespace {

constexpr int kSmallestShift = std::countr_zero(RecordPool::kSmallest);
// Shifts 12 to 22 make 11 classes.
constexpr int kClasses = std::countr_zero(RecordPool::kLargest) - kSmallestShift + 1;

// A block given back, linked through its own first bytes.
struct FreeBlock {
    FreeBlock* next;
};

// Aligned so that threads using different sizes do not contend for one 64-byte cache line.
struct alignas(64) BlockClass {
    std::mutex mutex;
    FreeBlock* free = nullptr;
};

struct Pool {
    std::array<BlockClass, kClasses> classes;
    // A block given back while the last use ends may stay kept until the next one ends.
    std::atomic<int> uses{0};
};

Pool& ThePool() {
    static Pool pool;  // constructed on first use, and never destroyed before the last walk
    return pool;
}

bool Pooled(std::size_t bytes) {
    return bytes >= RecordPool::kSmallest && bytes <= RecordPool::kLargest;
}

BlockClass& ClassOf(std::size_t bytes) {
    // 5000 bytes round up to 8192, shift 13, so index 1. Callers check Pooled first: 2000 bytes
    // would give -1.
    return ThePool().classes[std::countr_zero(std::bit_ceil(bytes)) - kSmallestShift];
}

void FreeAll(BlockClass& blocks) {
    FreeBlock* free = nullptr;
    {
        const std::lock_guard lock(blocks.mutex);
        // Detached under the lock and freed outside it, so other threads do not wait for the
        // deletes.
        free = blocks.free;
        blocks.free = nullptr;
    }
    while (free != nullptr) {
        // Read before the delete, because the link lies inside the block.
        FreeBlock* next = free->next;
        ::operator delete(static_cast<void*>(free));
        free = next;
    }
}

}  // namespace

std::size_t RecordPool::RoomFor(std::size_t bytes) noexcept {
    return Pooled(bytes) ? std::bit_ceil(bytes) : bytes;
}

void* RecordPool::Take(std::size_t bytes) {
    if (!Pooled(bytes)) {
        return ::operator new(bytes);
    }
    BlockClass& blocks = ClassOf(bytes);
    {
        const std::lock_guard lock(blocks.mutex);
        if (FreeBlock* block = blocks.free; block != nullptr) {
            blocks.free = block->next;
            return block;
        }
    }
    return ::operator new(std::bit_ceil(bytes));
}

void RecordPool::Give(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (!Pooled(bytes)) {
        ::operator delete(block);
        return;
    }
    if (ThePool().uses.load(std::memory_order_acquire) == 0) {
        ::operator delete(block);
        return;
    }
    BlockClass& blocks = ClassOf(bytes);
    const std::lock_guard lock(blocks.mutex);
    blocks.free = new (block) FreeBlock{blocks.free};
}

RecordPool::Use::Use() noexcept {
    ThePool().uses.fetch_add(1, std::memory_order_acq_rel);
}

RecordPool::Use::~Use() {
    Pool& pool = ThePool();
    if (pool.uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        for (BlockClass& blocks : pool.classes) {
            FreeAll(blocks);
        }
    }
}

void ReserveRecordBytes(RecordBytes& bytes, std::size_t needed) {
    if (needed > bytes.capacity()) {
        // Above kLargest RoomFor adds no slack, so the doubling keeps repeated small growth from
        // copying the buffer each time.
        bytes.reserve(std::max(RecordPool::RoomFor(needed), 2 * bytes.capacity()));
    }
}

}  // namespace korvala
