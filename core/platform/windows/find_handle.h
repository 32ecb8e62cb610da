/*
 * Keeps one search handle, with INVALID_HANDLE_VALUE, which a failed FindFirstFileExW returns, as
 * the empty state. Copying is off and a move empties its source, so two objects do not close the
 * same handle.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace korvala {

// Owns an enumeration begun by FindFirstFileExW and ends it (FindClose) on every way out.
class FindHandle {
public:
    FindHandle() = default;
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(FindHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FindHandle& operator=(FindHandle&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
        }
        return *this;
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() { Reset(); }

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes the handle held before storing the new one, so `handle` must be a different one or
    // INVALID_HANDLE_VALUE.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (handle_ != INVALID_HANDLE_VALUE) {
            FindClose(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace korvala
