#include "pseudo_file_systems.h"

#include <linux/magic.h>

#include <algorithm>
#include <array>

namespace korvala {

namespace {

// Not in <linux/magic.h>.
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kMqueueMagic = 0x19800202;
constexpr unsigned long kFuseControlMagic = 0x65735543;

// Kernel file systems that hold no user data. Not here on purpose: tmpfs and devtmpfs (files live
// there), autofs (entering a mount point is how it mounts the real file system), fuse file systems.
constexpr std::array<unsigned long, 20> kPseudoFileSystems = {
    PROC_SUPER_MAGIC,  SYSFS_MAGIC,        CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,     TRACEFS_MAGIC,      SECURITYFS_MAGIC,     PSTOREFS_MAGIC,
    BPF_FS_MAGIC,      DEVPTS_SUPER_MAGIC, kConfigFsMagic,       kMqueueMagic,
    kFuseControlMagic, EFIVARFS_MAGIC,     BINFMTFS_MAGIC,       SELINUX_MAGIC,
    SMACK_MAGIC,       NSFS_MAGIC,         RDTGROUP_SUPER_MAGIC, PIPEFS_MAGIC,
};

}  // namespace

bool IsPseudoFileSystem(long fileSystemType) {
    const auto type = static_cast<unsigned long>(fileSystemType) & 0xffffffffUL;
    return std::find(kPseudoFileSystems.begin(), kPseudoFileSystems.end(), type) !=
           kPseudoFileSystems.end();
}

}  // namespace korvala
