#pragma once

#include <cstring>
#include <vector>

namespace korvala {

// Fields of fixed size in the byte forms a walk passes between threads and processes (records,
// batches of links), in the machine's own order: the processes of a job run the same program.

template <typename Value>
void PutField(std::vector<char>& out, Value value) {
    const auto* bytes = reinterpret_cast<const char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Reads the field at `at` and moves `at` past it; the caller has checked that it is there.
template <typename Value>
Value GetField(const char*& at) {
    Value value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace korvala
