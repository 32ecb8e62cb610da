#pragma once

#include <string>
#include <string_view>

namespace korvala {

// The absolute `path` read by its names alone, as a shell's `cd` and `pwd` read it: empty names
// and "." dropped, each ".." taking away the name before it ("/.." is "/"), and no "/" at the end
// but for "/" itself. No link is looked up, so the result may name another directory than
// `path` does where a ".." follows a link that leads elsewhere.
std::string FoldedByName(std::string_view path);

}  // namespace korvala
