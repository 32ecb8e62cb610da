#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvala::mpi {

// What one process sees at the root's path, to tell that every process of a job sees the same
// tree there: its inode number and type and a hash of the names in it. Never its device number,
// which each client of a cluster file system numbers its own way.
struct RootIdentity {
    std::int64_t error = 0;  // the system's error number when the root could not be had
    std::int64_t inode = 0;
    std::int64_t type = 0;       // of st_mode
    std::int64_t names = -1;     // how many, -1 when it cannot be listed
    std::int64_t namesHash = 0;  // of each name, added up: the same in any order

    static constexpr std::size_t kFields = 5;
    std::array<std::int64_t, kFields> Fields() const;
    static RootIdentity FromFields(const std::int64_t* fields);
    bool operator==(const RootIdentity&) const = default;
};

// What this process sees at `root`, following a link as entering it does.
RootIdentity ReadRootIdentity(const std::string& root);

// The line that names process `rank`, which sees `seen` at `root`, where process 0 sees
// `rankZero`.
std::string DescribeOtherRoot(int rank, const RootIdentity& seen, const RootIdentity& rankZero,
                              const std::string& root);

}  // namespace korvala::mpi
