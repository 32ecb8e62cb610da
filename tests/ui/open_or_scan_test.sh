#!/usr/bin/env bash
# What ./run.sh starts once it has built (tools/open-or-scan.sh), on the build given:
#   open_or_scan_test.sh OPEN_OR_SCAN BUILD_DIRECTORY PLUGIN_DIRECTORY
# Without a display, or with one that cannot be opened, korvala-scan scans with the options and
# the directory given; with one, the desktop program opens on the directory given.
set -uo pipefail
open_or_scan=$1
build=$2
plugins=$3
work=$(mktemp -d /tmp/korvala-open-or-scan-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # WHAT EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: expected [$2], got [$3]" >&2
        failures=$((failures + 1))
    fi
}

mkdir -p "$work/tree/sub"
printf '%0512d' 0 >"$work/tree/sub/a"
lines=$(printf '1 folders \n1 files 512 bytes\n0.50 kilobytes\nIn tree %s' "$work/tree")
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
for arguments in "-j0" "--jobs 4" "-j 1" "--jobs=0 --" ""; do
    # shellcheck disable=SC2086
    out=$(cd "$work/tree" && "${no_display[@]}" "$open_or_scan" "$build" $arguments 2>"$work/err")
    expect "no display, options [$arguments]: the results" "$lines" "$out"
    expect "no display, options [$arguments]: why" \
        "run.sh: there is no display, so korvala-scan --progress scans instead of the window." \
        "$(head -1 "$work/err")"
done
out=$("${no_display[@]}" "$open_or_scan" "$build" -j 3 "$work/tree" 2>/dev/null)
expect "no display, a directory given" "$lines" "$out"

out=$(cd / && "${no_display[@]}" DISPLAY=:5799 "$open_or_scan" "$build" --jobs 2 "$work/tree" \
    2>"$work/err")
status=$?
expect "a display that cannot be opened: the results" "$lines" "$out"
expect "a display that cannot be opened: the status" 0 "$status"
expect "a display that cannot be opened: why" \
    "korvala: cannot open the display ':5799' to show its window on; korvala-scan scans without one|run.sh: the display cannot be opened, so korvala-scan --progress scans instead of the window." \
    "$(head -2 "$work/err" | tr '\n' '|' | sed 's/|$//')"

out=$(cd / && env QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$plugins" \
    QT_QPA_GENERIC_PLUGINS=korvala-exit-when-shown "$open_or_scan" "$build" -j0 "$work/tree/sub" \
    2>/dev/null)
expect "with a display: the window, on the directory given" \
    "$(printf 'shown: Korvala\ndirectory: %s' "$work/tree/sub")" "$out"
"$open_or_scan" "$build" --jobs x >/dev/null 2>&1
expect "with a display: a wrong option's status" 2 "$?"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
