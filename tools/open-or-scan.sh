#!/usr/bin/env bash
# Opens the desktop program of the build in BUILD_DIRECTORY with the arguments given; where it has
# no display to show its window on (none is set, or the one set cannot be opened: the program then
# ends with status 1), scans with korvala-scan --progress and the same arguments instead.
#   open-or-scan.sh BUILD_DIRECTORY [OPTION...] [DIRECTORY]
set -uo pipefail
build=$1
shift
scan_instead() {  # WHY ARGUMENT...
    echo "run.sh: $1, so korvala-scan --progress scans instead of the window." >&2
    shift
    exec "$build/cli/korvala-scan" --progress "$@"
}
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    scan_instead "there is no display" "$@"
fi
status=0
"$build/ui/korvala" "$@" || status=$?
if [ "$status" -eq 1 ]; then
    scan_instead "the display cannot be opened" "$@"
fi
exit "$status"
