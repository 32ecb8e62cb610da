/*
 * Raises the soft limit on open descriptors to the hard limit, at the first call only; if that
 * fails, the old limit silently stays.
 */
#include "core/platform/open_file_limit.h"

#include <sys/resource.h>

namespace korvala {

void RaiseOpenFileLimit() {
    static const bool raised = [] {
        struct rlimit limit {};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            return setrlimit(RLIMIT_NOFILE, &limit) == 0;
        }
        return false;
    }();
    static_cast<void>(raised);
}

}  // namespace korvala
