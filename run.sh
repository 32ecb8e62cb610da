#!/usr/bin/env bash
# Builds Korvala and opens the desktop program on the current directory (or the one given), the
# options given passed to it; without a display it scans the current directory (or the one given)
# with korvala-scan --progress and the same options instead, on all cores as the desktop program
# scans unless they say --jobs.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}"

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF -DKORVALA_BUILD_GUI=ON >/dev/null
# The build's progress goes to standard error, so that standard output holds only the results.
cmake --build "$top/build" -j "$(nproc)" >&2

# Without a display (none set, or one that cannot be opened), do the program's job on the command
# line.
exec "$top/tools/open-or-scan.sh" "$top/build" "$@"
