#include "shared_devices.h"

#include <sys/sysmacros.h>

#include <fstream>
#include <map>
#include <sstream>

#include "core/platform/linux/mounted_file_systems.h"

namespace korvala {

namespace {

// FNV-1a: a name that differs for every mount point a job meets, and the same on every machine.
std::uint64_t Hashed(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

SharedDevices SharedDevices::FromMountTable(const std::string& mountTable) {
    std::map<std::uint64_t, std::string> firstMountPoint;
    std::ifstream table(mountTable);
    // "36 35 98:0 /root /mnt rw,noatime master:1 - ext3 /dev/sda1 rw": the device, then the
    // mount point.
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        std::string root;
        std::string mountPoint;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint)) {
            continue;
        }
        unsigned major = 0;
        unsigned minor = 0;
        char colon = 0;
        std::istringstream pair(numbers);
        if (!(pair >> major >> colon >> minor) || colon != ':') {
            continue;
        }
        const std::uint64_t device = makedev(major, minor);
        const std::string unescaped = UnescapeMountField(mountPoint);
        const auto [place, added] = firstMountPoint.emplace(device, unescaped);
        if (!added && unescaped < place->second) {
            place->second = unescaped;
        }
    }
    SharedDevices devices;
    for (const auto& [device, mountPoint] : firstMountPoint) {
        devices.names_.emplace_back(device, Hashed(mountPoint));
    }
    return devices;
}

}  // namespace korvala
