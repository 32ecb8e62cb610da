#pragma once

#include <string>
#include <vector>

namespace korvala {

// A volume a user can browse: a mounted file system on Linux, a drive on Windows.
struct Volume {
    std::string Root;   // its top directory, a full path: a mount point, or a drive root as "C:\"
    std::string Label;  // empty when it has none

    bool operator==(const Volume&) const = default;
};

// The volumes a user can browse, in the system's order of their roots: on Linux the mounted file
// systems whose mount point the user may list and enter, without kernel pseudo file systems and
// what is mounted inside one; on Windows the drives that are ready.
std::vector<Volume> BrowsableVolumes();

// The names of the subdirectories of `directory`, in the order the system lists them: the lines a
// directory list shows below its directory. Every directory is among them but "." and "..": those
// whose names begin with "." (which the walk does not count) and links that lead to a directory
// (symbolic links; on Windows junctions too), which the user may open like any other. None when
// the directory cannot be listed.
std::vector<std::string> SubdirectoryNames(const std::string& directory);

}  // namespace korvala
