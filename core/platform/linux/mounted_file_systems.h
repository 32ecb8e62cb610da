#pragma once

#include <string>
#include <vector>

#include "core/platform/volumes.h"

namespace korvala {

// The mounted file systems a user can browse, by mount point in byte order: directories that the
// user may list and enter, leaving out kernel pseudo file systems and whatever is mounted inside
// one (/proc, /sys and what lies below them). A mount point mounted over again counts once.
// Labels come from the links in `labelDirectory`, named after the label, to the device.
// Each is a Volume whose Root is the mount point, as the system's bytes.
std::vector<Volume> MountedFileSystems(const std::string& mountTable = "/proc/self/mountinfo",
                                       const std::string& labelDirectory = "/dev/disk/by-label");

// The mount point of the file system that holds the full path `directory`, found without the
// mount table: its highest ancestor on the same device. For a file system the table does not
// show, as in a chroot, whose root lies inside a file system mounted outside it.
std::string FileSystemHolding(const std::string& directory);

// Whether the full path `path` names something inside the directory `directory`, not the
// directory itself.
bool IsBelow(const std::string& path, const std::string& directory);

// Undoes the kernel's octal escapes ("\040" for a blank) in a mount table's fields and the
// "\x20" escapes of udev's label links.
std::string UnescapeMountField(const std::string& field);
std::string UnescapeLabel(const std::string& name);

}  // namespace korvala
