#pragma once

#include <string>

namespace korvala {

// Makes `path` the process's current directory; throws EInOutError with the errno and `path` on
// failure.
void ChangeDirectory(const std::string& path);

// The process's current directory as the system reports it ("/" for the root; no other directory
// ends in "/"). Throws EInOutError on failure.
std::string CurrentDirectory();

}  // namespace korvala
