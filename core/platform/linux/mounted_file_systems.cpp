/*
 * Reads the mount table into a map from mount point to source, then asks the system about each
 * mount point and keeps the directories a user can list and enter. Labels are joined on by
 * resolving both the label links and the mount sources to real device paths. FileSystemHolding
 * does without the table and climbs from a directory by device number instead.
 */
#include "mounted_file_systems.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "directory_entries.h"
#include "pseudo_file_systems.h"

namespace korvala {

namespace {

struct MountTableRow {
    std::string mountPoint;
    std::string source;
};

// A line of /proc/self/mountinfo: "36 35 98:0 /root /mnt rw,noatime master:1 - ext3 /dev/sda1 rw":
// the fifth field is the mount point and the second after the "-" the source.
bool ParseRow(const std::string& line, MountTableRow& row) {
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5; ++i) {
        if (!(fields >> field)) {
            return false;
        }
    }
    row.mountPoint = UnescapeMountField(field);
    // The number of optional fields such as "master:1" varies, so they are skipped up to the "-".
    // A line without one runs out here, and the read below fails.
    while (fields >> field && field != "-") {
    }
    std::string type;
    // Reads the type only to get past it; `field` ends up holding the source.
    if (!(fields >> type >> field)) {
        return false;
    }
    row.source = UnescapeMountField(field);
    return true;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Device path -> label, from the label links.
std::map<std::string, std::string> LabelsByDevice(const std::string& labelDirectory) {
    std::map<std::string, std::string> labels;
    for (const std::string& name : EntryNames(labelDirectory)) {
        const std::string device = RealPath(labelDirectory + "/" + name);
        if (!device.empty()) {
            // When two links lead to the same device, emplace keeps the label met first.
            labels.emplace(device, UnescapeLabel(name));
        }
    }
    return labels;
}

}  // namespace

bool IsBelow(const std::string& path, const std::string& directory) {
    // The general test below fails for "/", as "/mnt" has 'm' and not '/' at index 1.
    if (directory == "/") {
        return path != "/";
    }
    // The '/' after the prefix is what keeps "/mntx" from counting as below "/mnt".
    return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
           path[directory.size()] == '/';
}

std::string UnescapeMountField(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(i + 1) && isOctal(i + 2) &&
            isOctal(i + 3)) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal
            // digits after it is copied as it stands.
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::string UnescapeLabel(const std::string& name) {
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            // Both characters were checked to be hex digits, so stoi cannot throw; "20" gives 32.
            text += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += name[i];
        }
    }
    return text;
}

std::vector<Volume> MountedFileSystems(const std::string& mountTable,
                                       const std::string& labelDirectory) {
    // Later rows mount over earlier ones at the same place.
    std::map<std::string, std::string> sourceByMountPoint;
    std::ifstream table(mountTable);
    std::string line;
    MountTableRow row;
    while (std::getline(table, line)) {
        if (ParseRow(line, row)) {
            sourceByMountPoint[row.mountPoint] = row.source;
        }
    }

    std::vector<std::string> pseudo;
    std::vector<Volume> browsable;
    const std::map<std::string, std::string> labels = LabelsByDevice(labelDirectory);
    // The map's byte order matters: a directory sorts before whatever lies below it, so "/proc" is
    // already in `pseudo` when a mount point inside it comes up.
    for (const auto& [mountPoint, source] : sourceByMountPoint) {
        struct statfs fileSystem {};
        struct stat status {};
        if (::statfs(mountPoint.c_str(), &fileSystem) != 0 ||
            ::stat(mountPoint.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        if (IsPseudoFileSystem(static_cast<long>(fileSystem.f_type))) {
            pseudo.push_back(mountPoint);
            continue;
        }
        const bool insidePseudo =
            std::any_of(pseudo.begin(), pseudo.end(),
                        [&point = mountPoint](const auto& p) { return IsBelow(point, p); });
        // Listing a directory needs read permission and entering it needs search permission, hence
        // both.
        if (insidePseudo || ::access(mountPoint.c_str(), R_OK | X_OK) != 0) {
            continue;
        }
        // A source that resolves to no path gives an empty string, which LabelsByDevice never
        // stores, so that volume gets an empty label.
        const auto label = labels.find(RealPath(source));
        browsable.push_back({mountPoint, label != labels.end() ? label->second : std::string()});
    }
    return browsable;
}

// Returns an empty string when `directory` itself cannot be examined. With a file system mounted
// at "/mnt/usb", "/mnt/usb/photos" climbs one step and stops, because "/mnt" is on another device.
std::string FileSystemHolding(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return std::string();
    }
    std::string top = directory;
    while (top != "/") {
        const std::size_t slash = top.find_last_of('/');
        // For "/home" the slash is at 0 and the substring would be empty, so the parent is named
        // "/" outright.
        const std::string parent = slash == 0 ? std::string("/") : top.substr(0, slash);
        struct stat parentStatus {};
        if (slash == std::string::npos || ::stat(parent.c_str(), &parentStatus) != 0 ||
            parentStatus.st_dev != status.st_dev) {
            break;
        }
        top = parent;
    }
    return top;
}

std::vector<Volume> BrowsableVolumes() {
    return MountedFileSystems();
}

}  // namespace korvala
