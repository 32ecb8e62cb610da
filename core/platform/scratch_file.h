#pragma once

#include <cstdint>
#include <cstdio>

namespace korvala {

// A temporary file for bytes a walk sets aside, open for reading and writing, that the system
// removes when it is closed or the program ends, however it ends; nullptr when none can be made,
// with errno saying why. Linux: tmpfile(). Windows: a file in the user's temporary folder
// (GetTempPathW) opened to be deleted on close, since the C library's tmpfile() makes its file
// in the root of the current drive, where a user may not write (and under Wine, drive Z:'s root
// is the Linux root).
std::FILE* OpenScratchFile();

// Moves to byte `offset` of `file`, past 2 GiB too (a long has 32 bits on Windows): 0, or -1.
int SeekScratchFile(std::FILE* file, std::int64_t offset);

}  // namespace korvala
