#!/usr/bin/env bash
# Builds Korvala and opens the desktop program on the current directory (or the one given), the
# options given passed to it; without a window to show (no display, one that cannot be opened, or
# QT_QPA_PLATFORM=offscreen) it says so in one line on standard error and scans the current
# directory (or the one given) with korvala-scan --progress and the same options instead, on all
# cores unless they say --jobs. Standard output holds only the results: what installs the
# packages and what builds goes to standard error.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}"

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF -DKORVALA_BUILD_GUI=ON >/dev/null
# The build's progress goes to standard error, so that standard output holds only the results.
cmake --build "$top/build" -j "$(nproc)" >&2

# Without a window to show, do the program's job on the command line.
exec "$top/tools/open-or-scan.sh" "$top/build" "$@"
