#pragma once

#include <string>
#include <vector>

namespace korvala {

// The names in `directory` that do not begin with "." (hidden), in the order the system lists
// them. None when the directory cannot be read.
std::vector<std::string> EntryNames(const std::string& directory);

// SubdirectoryNames (core/platform/volumes.h) lists the directories, and links to directories, of
// every name but "." and "..".

}  // namespace korvala
