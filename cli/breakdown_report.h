#pragma once

#include <string>

#include "core/breakdown/depth_lines.h"
#include "core/breakdown/largest_entries.h"

namespace korvala::cli {

// The lines --top and --depth print after the four result lines, each ended by a line end:
//
//   file<TAB>BYTES<TAB>PATH                     the largest files, largest first
//   dir<TAB>BYTES<TAB>FILES<TAB>FOLDERS<TAB>PATH    the largest directories below the root
//   depth<TAB>BYTES<TAB>FILES<TAB>FOLDERS<TAB>PATH  every directory down to the depth
//
// BYTES are file bytes as result line 2 counts them (a directory's: those below it), FILES and
// FOLDERS what lies below the directory; the numbers are plain integers, the path as ListedPath
// shows it. Either may be null.
std::string BreakdownReport(const LargestEntries* largest, const DepthLines* depth);

}  // namespace korvala::cli
