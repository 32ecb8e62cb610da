#!/usr/bin/env bash
# Builds Korvala and opens the desktop program on the current directory.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}"

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF -DKORVALA_BUILD_GUI=ON >/dev/null
cmake --build "$top/build" -j "$(nproc)"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<MSG
run.sh: Korvala is built, but there is no display to open its window on.
  On a machine without one:  xvfb-run -a ./run.sh   (Debian package xvfb)
  or with no window at all:  QT_QPA_PLATFORM=offscreen ./run.sh
  or scan from the command line:  $top/build/cli/korvala-scan --progress DIRECTORY
MSG
    exit 1
fi
exec "$top/build/ui/korvala" "$@"
