/*
 * Does nothing here: the call leaves the process's limits as they are.
 */
#include "core/platform/open_file_limit.h"

namespace korvala {

void RaiseOpenFileLimit() {}

}  // namespace korvala
