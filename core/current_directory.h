#pragma once

#include <string>

namespace korvala {

// Makes `path` the process's current directory; throws EInOutError with the errno and `path` on
// failure.
void ChangeDirectory(const std::string& path);

// Enters the directory `path` names as the root of a scan (ChangeDirectory(path)) and returns its
// full path named as `pwd` names the current directory, so "." becomes the full path and a link
// on the way keeps its name. On Linux: a relative `path` is taken against $PWD where that is an
// absolute path of the current directory, else against CurrentDirectory(); "." and ".." are folded
// by name; and where the name so made does not lead to the directory entered (a ".." after a link
// that leads elsewhere) it is CurrentDirectory() after entering. The name is looked up once, to
// check it; the walk never uses it to find the root again. On Windows, whose system names a path
// so itself, it is CurrentDirectory() after entering; a directory whose full path is longer than
// MAX_PATH, which Windows refuses as a current directory, is only checked to be one that may be
// entered, the current directory stays as it was, and its full path is the one the system makes
// of `path`; the walk enters it by its "\\?\" form, as it does a level that deep. Throws
// EInOutError as ChangeDirectory does.
std::string EnterScanRoot(const std::string& path);

// The process's current directory as the system reports it ("/" for the root; no other directory
// ends in "/"). Throws EInOutError on failure.
std::string CurrentDirectory();

}  // namespace korvala
