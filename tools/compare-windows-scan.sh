#!/usr/bin/env bash
# Scans each DIRECTORY with korvala-scan (Linux) and with korvala-scan.exe under Wine, and checks
# that the four lines agree: the first three the same, the fourth naming the same root (Wine shows
# /path as Z:\path). Prints both and exits 1 on a difference.
#   tools/compare-windows-scan.sh DIRECTORY...
# Settings: KORVALA_SCAN (default build/cli/korvala-scan), KORVALA_SCAN_EXE (default
# build-win64/bin/korvala-scan.exe). Wine shows a Linux symbolic link to a directory as a folder
# that is counted but not entered, and one to a file as the file it points to, where Linux counts
# the link itself with the length of its target's name: compare trees without symbolic links.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scan=${KORVALA_SCAN:-$top/build/cli/korvala-scan}
exe=${KORVALA_SCAN_EXE:-$top/build-win64/bin/korvala-scan.exe}
build=$(dirname "$(dirname "$exe")")
status=0
for directory in "$@"; do
    root=$(cd "$directory" && pwd -P)
    linux=$(LC_ALL=C "$scan" "$root")
    windows=$("$top/tools/wine-run.sh" "$build" "$exe" "Z:${root//\//\\}")
    expected=$(printf '%s\n' "$linux" | sed '$s|^In tree \(.*\)$|In tree Z:\1|; $s|/|\\|g')
    if [[ $windows == "$expected" ]]; then
        echo "same: $root"
        printf '  %s\n' "$linux"
    else
        echo "DIFFERENT: $root" >&2
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$windows") >&2 || true
        status=1
    fi
done
exit "$status"
