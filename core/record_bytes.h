#pragma once

#include <cstddef>
#include <vector>

namespace korvala {

// Where the bytes of directory records live. A parallel walk makes its records on every worker
// thread and frees them on the thread of its ordered stage. From the system's heap, which keeps a
// part of its memory for each thread, every thread's part would come to hold the most of them it
// ever had at once, and the walk's memory would creep up with the time it runs rather than stay
// with what the stage holds. So blocks of a power of two bytes, from kSmallest to kLargest, are
// shared by every thread and kept for reuse while a walk is open (RecordPool::Use), and given
// back to the system when the last one ends; smaller and larger ones come from the system's heap.
class RecordPool {
public:
    static constexpr std::size_t kSmallest = std::size_t{4} << 10;
    static constexpr std::size_t kLargest = std::size_t{4} << 20;

    static void* Take(std::size_t bytes);
    static void Give(void* block, std::size_t bytes) noexcept;
    // The room a buffer of at least `bytes` is given: a whole block, where one is taken.
    static std::size_t RoomFor(std::size_t bytes) noexcept;

    // Keeps the blocks given back for reuse while it lives; the last to end gives them to the
    // system.
    class Use {
    public:
        Use() noexcept;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
    };
};

template <typename T>
struct RecordAllocator {
    using value_type = T;

    RecordAllocator() = default;
    template <typename U>
    explicit RecordAllocator(const RecordAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(RecordPool::Take(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept {
        RecordPool::Give(block, count * sizeof(T));
    }
    friend bool operator==(const RecordAllocator&, const RecordAllocator&) { return true; }
};

// A record's entries in its compact form (DirectoryRecord).
using RecordBytes = std::vector<char, RecordAllocator<char>>;

// Makes room in `bytes` for `needed` bytes in all, a whole block at a time, so that the room a
// record holds is the memory it takes.
void ReserveRecordBytes(RecordBytes& bytes, std::size_t needed);

}  // namespace korvala
