/*
 * Adds each kept name with a "/" before it, so that a ".." only has to cut at the last "/".
 */
#include "logical_path.h"

namespace korvala {

std::string FoldedByName(std::string_view path) {
    std::string folded;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (name == "..") {
            // "/a/../../b" goes from "/a" to empty, stays empty, and ends as "/b".
            const std::size_t last = folded.rfind('/');
            folded.resize(last == std::string::npos ? 0 : last);
        } else if (!name.empty() && name != ".") {
            folded += '/';
            folded += name;
        }
    }
    return folded.empty() ? "/" : folded;
}

}  // namespace korvala
