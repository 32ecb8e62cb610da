#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace korvala::cli {

// What the command line says of a failure after "korvala-scan: ": the path that failed, when the
// error names one, then the system's message with its full stop ("/home/a/x: File access
// denied.").
std::string FailureText(const std::exception& error);

// `path` as standard error shows it: as it is, unless it holds a character that would act on a
// terminal instead of showing (a C0 or C1 control character, DEL); then whole in the shell's
// $'...' quoting, in which every such byte is an escape and which can be pasted back.
std::string ShownPath(std::string_view path);

// `path` as a line of the largest entries or the depth lines shows it: as ShownPath does, and in
// the $'...' quoting also when it begins with "$'", which a reader would otherwise take for it.
std::string ListedPath(std::string_view path);

}  // namespace korvala::cli
