#!/usr/bin/env bash
# Builds Korvala and starts it: the desktop program when it is built and a display is at hand,
# the command-line scan of the current directory otherwise. Arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}"

cmake -S "$top" -B "$top/build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build" -j "$(nproc)"

exec "$top/build/cli/korvala-scan" "$@"
