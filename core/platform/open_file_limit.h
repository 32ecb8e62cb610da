#pragma once

namespace korvala {

// Raises the soft limit of open files as far as the hard limit allows, once per process. The walk
// keeps a descriptor for every level it can and comes back to the others the slow way, and the
// soft limit is often far below what is allowed. Nothing to do on Windows, whose handles have no
// such limit.
void RaiseOpenFileLimit();

}  // namespace korvala
