#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvala {

// Numbers file systems in the order a walk meets them, from 0 for the first (the root's): what a
// breakdown writes for an entry's file system in place of the system's device number, which
// differs from one machine to the next for the same file system. A tree spans a handful of file
// systems, so a list searched from the last one met costs less than a map.
class FileSystemNumbers {
public:
    // The number of the file system the system calls `device`, given it on first meeting.
    std::uint32_t Number(std::uint64_t device) {
        if (last_ < devices_.size() && devices_[last_] == device) {
            return static_cast<std::uint32_t>(last_);
        }
        for (last_ = 0; last_ < devices_.size(); ++last_) {
            if (devices_[last_] == device) {
                return static_cast<std::uint32_t>(last_);
            }
        }
        devices_.push_back(device);
        return static_cast<std::uint32_t>(last_);
    }

private:
    std::vector<std::uint64_t> devices_;
    std::size_t last_ = 0;  // where the last number given stands in devices_
};

}  // namespace korvala
