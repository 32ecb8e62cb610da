#pragma once

#include <string>
#include <string_view>

namespace korvala {

// The "\\?\" form of a full path, which the system takes past MAX_PATH and as it is written: no
// dots or blanks dropped from the end of a name, no device names, no "." or "..". A path in that
// form already is kept; the device form "\\.\" becomes "\\?\" (the same namespace, but parsed);
// a UNC path \\server\share\... becomes "\\?\UNC\server\share\...".
std::wstring LongForm(std::wstring_view fullPath);

// The full path a "\\?\" form stands for, as a walk names a directory in its errors: LongForm's
// undone ("\\?\UNC\server\..." becomes "\\server\..."). A path in no such form is kept.
std::wstring WithoutLongForm(std::wstring_view longPath);

// The full path the system makes of `path` (relative to the current directory, with "." and
// "..", "/" for "\"), of any length, as a change of directory would take it; a path in the "\\?\"
// form is taken as it is. Empty when the system makes none, with GetLastError() saying why.
std::wstring FullPathOf(const std::wstring& path);

// Whether a directory of this full path may be made the current directory: it must fit in
// MAX_PATH with the separator the system adds at its end. Windows refuses a longer one unless long
// paths are enabled machine-wide, and Wine overruns its buffer.
bool FitsAsCurrentDirectory(std::wstring_view fullPath);

// Appends "\" and `name` to a directory's path, or only `name` when the path ends in "\" already
// (a drive's root).
void AppendName(std::wstring& path, std::wstring_view name);

}  // namespace korvala
