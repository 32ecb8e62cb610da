/*
 * Gives a Win32 handle a single owner: moving hands it over and leaves the source empty, and
 * copying is ruled out because two owners would close it twice.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace korvala {

// Owns a handle of CreateFileW and closes it (CloseHandle) on every way out.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Reset(); }

    HANDLE Get() const { return handle_; }
    // Empty means INVALID_HANDLE_VALUE, which CreateFileW returns on failure; a null handle would
    // count as valid.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes the old handle before storing the new one, so it must not be given the handle already
    // held.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace korvala
