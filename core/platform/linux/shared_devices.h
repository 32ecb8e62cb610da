#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvala {

// Names for the file systems of a walk whose parts run on several machines, which give the same
// file system different device numbers: the machines agree on where it is mounted, so a file
// system is named by a hash of its mount point. Where one device is mounted at several places
// (bind mounts), the mount point first in byte order names it. A device the mount table does not
// show (a chroot's) keeps its own number, which only one machine gives.
class SharedDevices {
public:
    // Reads `mountTable`; an unreadable one names no device.
    static SharedDevices FromMountTable(const std::string& mountTable = "/proc/self/mountinfo");

    // The name of the file system the system calls `device`.
    std::uint64_t Name(std::uint64_t device) const {
        for (const auto& [known, name] : names_) {
            if (known == device) {
                return name;
            }
        }
        return device;
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> names_;  // device, name
};

}  // namespace korvala
