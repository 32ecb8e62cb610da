#pragma once

#include <string>

namespace korvala {

// Makes `path` the process's current directory; throws EInOutError with the errno and `path` on
// failure.
void ChangeDirectory(const std::string& path);

// Enters the directory `path` names as the root of a scan and returns its full path as the system
// reports it: ChangeDirectory(path), then CurrentDirectory(), so "." becomes the full path. On
// Windows, which refuses a current directory longer than MAX_PATH, a directory whose full path is
// longer is only checked to be one that may be entered, the current directory stays as it was,
// and its full path is the one the system makes of `path`; the walk enters it by its "\\?\"
// form, as it does a level that deep. Throws EInOutError as ChangeDirectory does.
std::string EnterScanRoot(const std::string& path);

// The process's current directory as the system reports it ("/" for the root; no other directory
// ends in "/"). Throws EInOutError on failure.
std::string CurrentDirectory();

}  // namespace korvala
