/*
 * Cuts a directory path into the lines that lead down to it, and joins a name to a directory. It
 * works on the text alone and never asks the file system. The root is measured first, as it may
 * hold separators of its own; the rest is then split at separators.
 */
#include "directory_lines.h"

namespace korvala::win32 {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The length of the root of `path`, its separator included when there is one: "C:\" is 3, and
// "\\server\share\" is its whole length.
std::size_t RootLength(const std::string& path) {
    // Passes over the server, one separator and the share: in "\\srv\pub\docs" the scan stops at
    // 5, goes on from 6, stops at 9 and returns 10.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::size_t end = 2;
        for (int part = 0; part < 2 && end < path.size(); ++part) {
            while (end < path.size() && !IsSeparator(path[end])) {
                ++end;
            }
            if (part == 0 && end < path.size()) {
                ++end;
            }
        }
        return end < path.size() ? end + 1 : end;
    }
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    }
    return path.empty() || !IsSeparator(path[0]) ? 0 : 1;
}

}  // namespace

std::vector<DirectoryLine> PathLines(const std::string& directory) {
    std::vector<DirectoryLine> lines;
    const std::size_t rootLength = RootLength(directory);
    std::string root = directory.substr(0, rootLength);
    // "C:" becomes "C:\", and an empty path gives "\", so the result has at least one line.
    if (root.empty() || !IsSeparator(root.back())) {
        root += '\\';
    }
    lines.push_back({root, root, 0, true});
    int level = 0;
    for (std::size_t begin = rootLength; begin < directory.size();) {
        std::size_t end = begin;
        while (end < directory.size() && !IsSeparator(directory[end])) {
            ++end;
        }
        // Doubled or trailing separators give an empty part, which adds neither a line nor a
        // level. "C:\Work\Old" gives "C:\", "C:\Work" and "C:\Work\Old" at levels 0, 1 and 2.
        if (end > begin) {
            lines.push_back(
                {directory.substr(0, end), directory.substr(begin, end - begin), ++level, true});
        }
        begin = end + 1;
    }
    return lines;
}

std::string ChildPath(const std::string& directory, const std::string& name) {
    // A root already ends in a separator: "C:\" and "Work" give "C:\Work", not a doubled
    // separator.
    if (!directory.empty() && IsSeparator(directory.back())) {
        return directory + name;
    }
    return directory + '\\' + name;
}

}  // namespace korvala::win32
