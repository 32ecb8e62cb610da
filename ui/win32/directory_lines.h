#pragma once

#include <string>
#include <vector>

namespace korvala::win32 {

// A line of the directory list: a directory on the path from the root down to the list's
// directory, or one of that directory's subdirectories.
struct DirectoryLine {
    std::string Path;   // the full path the line stands for
    std::string Text;   // what the line shows
    int Level = 0;      // how far it is indented: 0 for the root
    bool Open = false;  // on the path (an open folder), or a subdirectory (a closed one)

    bool operator==(const DirectoryLine&) const = default;
};

// The lines of the path from the root of `directory` down to it. `directory` is a full path as the
// system reports it: a drive root ends in the separator ("C:\"), any other directory does not; a
// network share's root is "\\server\share" with or without the separator.
std::vector<DirectoryLine> PathLines(const std::string& directory);

// The full path of `name` in `directory`.
std::string ChildPath(const std::string& directory, const std::string& name);

}  // namespace korvala::win32
