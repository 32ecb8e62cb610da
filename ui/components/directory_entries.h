#pragma once

#include <string>
#include <vector>

namespace korvala::components {

// The names in `directory` that do not begin with "." (hidden), in the order the system lists
// them. None when the directory cannot be read.
std::vector<std::string> EntryNames(const std::string& directory);

// The same, only the directories among them (symbolic links left out): a directory that cannot be
// read simply has none.
std::vector<std::string> SubdirectoryNames(const std::string& directory);

}  // namespace korvala::components
