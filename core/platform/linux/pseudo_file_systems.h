#pragma once

namespace korvala {

// Whether a file system of this statfs f_type is a kernel pseudo file system (proc, sysfs, cgroup,
// debugfs, ...): no user data, invented sizes, entries that come and go while they are listed.
// The walk counts the mount point of one as a folder but does not enter it.
bool IsPseudoFileSystem(long fileSystemType);

}  // namespace korvala
