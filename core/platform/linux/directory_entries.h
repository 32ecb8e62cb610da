#pragma once

#include <string>
#include <vector>

namespace korvala {

// The names in `directory` that do not begin with "." (hidden), in the order the system lists
// them. None when the directory cannot be read.
std::vector<std::string> EntryNames(const std::string& directory);

// SubdirectoryNames (core/platform/volumes.h) is the same, only the directories among them.

}  // namespace korvala
