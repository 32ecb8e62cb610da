/*
 * Creates and positions temporary files through the C library.
 */
#include "core/platform/scratch_file.h"

#include <stdio.h>

namespace korvala {

std::FILE* OpenScratchFile() {
    return std::tmpfile();
}

// `fseeko` takes an `off_t`, where `fseek` takes a `long`.
int SeekScratchFile(std::FILE* file, std::int64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
}

}  // namespace korvala
