#!/usr/bin/env bash
# Builds Korvala and opens the desktop program on the current directory; without a display it
# scans the current directory (or the one given) with korvala-scan --progress instead.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}"

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF -DKORVALA_BUILD_GUI=ON >/dev/null
# The build's progress goes to standard error, so that standard output holds only the results.
cmake --build "$top/build" -j "$(nproc)" >&2

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    # Without a window to open, do the program's job on the command line.
    echo "run.sh: there is no display, so korvala-scan --progress scans instead of the window." >&2
    exec "$top/build/cli/korvala-scan" --progress -- "$@"
fi
exec "$top/build/ui/korvala" "$@"
