#!/usr/bin/env bash
# korvala-scan.exe --jobs 1 --progress (a line for every entry) on a console: Wine's, on a
# pseudo-terminal. The status line is rewritten in place, so the progress takes one line of the
# screen and the last one is left standing, followed by the four result lines.
#   console_test.sh WINE_RUN BUILD_DIRECTORY KORVALA_SCAN_EXE
set -euo pipefail
wine_run=$1 build=$2 exe=$3
# Under /tmp whatever TMPDIR says: the progress line holds the path, and must fit the terminal's
# 80 columns.
tree=$(mktemp -d /tmp/korvala-console-XXXXXX)
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/sub"
for i in $(seq 1 50); do
    printf 'x' >"$tree/sub/f$i"
done
root="Z:${tree//\//\\}"
shown=$(script -qec "$(printf '%q ' "$wine_run" "$build" "$exe" --jobs 1 --progress "$root")" /dev/null |
    tr -d '\r')

fail() {
    echo "console_test.sh: $1" >&2
    printf '%s\n' "$shown" | cat -A >&2
    exit 1
}
progress_rows=$(printf '%s\n' "$shown" | grep -c 'files and folders' || true)
[[ $progress_rows -eq 1 ]] || fail "progress took $progress_rows lines of the screen, not one"
printf '%s\n' "$shown" | grep -q "$(printf '%s' "$root" | sed 's/[\\.]/\\&/g')  51  files and folders    Size: 50" ||
    fail "the last progress line is not left standing"
printf '%s\n' "$shown" | grep -q '^50 files 50 bytes$' || fail "no result lines"
echo "console_test.sh: one status line, rewritten in place"
