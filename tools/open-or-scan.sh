#!/usr/bin/env bash
# Opens the desktop program of the build in BUILD_DIRECTORY with the arguments given; where there
# is no window to show (no display is set, the one set cannot be opened, or Qt is told to draw off
# screen, where nobody could see or close the window), scans with korvala-scan --progress and the
# same arguments instead, after one line on standard error that says why. --help and --version
# are the desktop program's, display or not.
#   open-or-scan.sh BUILD_DIRECTORY [OPTION...] [DIRECTORY]
set -uo pipefail
build=$1
shift
scan_instead() {  # ARGUMENT...
    exec "$build/cli/korvala-scan" --progress "$@"
}
asks_what_the_program_is() {  # ARGUMENT...
    local argument
    for argument in "$@"; do
        case $argument in
            --) return 1 ;;
            -h | --help | --version) return 0 ;;
        esac
    done
    return 1
}
if asks_what_the_program_is "$@"; then
    exec "$build/ui/korvala" "$@"
fi
case ${QT_QPA_PLATFORM:-} in
    offscreen* | minimal*)
        echo "run.sh: QT_QPA_PLATFORM=$QT_QPA_PLATFORM shows no window, so korvala-scan" \
            "--progress scans instead." >&2
        scan_instead "$@"
        ;;
esac
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: there is no display, so korvala-scan --progress scans instead of the window." >&2
    scan_instead "$@"
fi
status=0
"$build/ui/korvala" "$@" || status=$?
# Status 1: the display cannot be opened, which the program has said in its one line.
if [ "$status" -eq 1 ]; then
    scan_instead "$@"
fi
exit "$status"
