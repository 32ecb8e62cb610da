#!/usr/bin/env bash
# What ./run.sh starts once it has built (tools/open-or-scan.sh), on the build given:
#   open_or_scan_test.sh OPEN_OR_SCAN BUILD_DIRECTORY PLUGIN_DIRECTORY
# Without a display, with one that cannot be opened, or with Qt told to draw off screen,
# korvala-scan scans with the options and the directory given after one line that says why; with
# one, the desktop program opens on the directory given; --help and --version are its own.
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

mkdir -p "$work/tree/sub" "$work/home"
printf '%0512d' 0 >"$work/tree/sub/a"
# The desktop program's files, if it writes any, go to a home of the test's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
lines=$(printf '1 folders \n1 files 512 bytes\n0.50 kilobytes\nIn tree %s' "$work/tree")
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
about_the_display() { grep -ci 'display\|window' "$work/err"; }
for arguments in "-j0" "--jobs 4" "-j 1" "--jobs=0 --" ""; do
    # shellcheck disable=SC2086
    out=$(cd "$work/tree" && "${no_display[@]}" "$open_or_scan" "$build" $arguments 2>"$work/err")
    expect "no display, options [$arguments]: the results" "$lines" "$out"
    expect "no display, options [$arguments]: why" \
        "run.sh: there is no display, so korvala-scan --progress scans instead of the window." \
        "$(head -1 "$work/err")"
    expect "no display, options [$arguments]: one line about it" 1 "$(about_the_display)"
done
out=$("${no_display[@]}" "$open_or_scan" "$build" -j 3 "$work/tree" 2>/dev/null)
expect "no display, a directory given" "$lines" "$out"

out=$(cd / && "${no_display[@]}" DISPLAY=:5799 "$open_or_scan" "$build" --jobs 2 "$work/tree" \
    2>"$work/err")
status=$?
expect "a display that cannot be opened: the results" "$lines" "$out"
expect "a display that cannot be opened: the status" 0 "$status"
expect "a display that cannot be opened: why, in one line" \
    "korvala: cannot open the display ':5799' to show its window on; korvala-scan scans without one" \
    "$(head -1 "$work/err")"
expect "a display that cannot be opened: one line about it" 1 "$(about_the_display)"

for platform in offscreen minimal; do
    # Bounded: a window drawn off screen is never closed.
    out=$(cd "$work/tree" && "${no_display[@]}" QT_QPA_PLATFORM=$platform DISPLAY=:5799 timeout 60 \
        "$open_or_scan" "$build" 2>"$work/err")
    expect "Qt told to draw off screen ($platform): the results" "$lines" "$out"
    expect "Qt told to draw off screen ($platform): why" \
        "run.sh: QT_QPA_PLATFORM=$platform shows no window, so korvala-scan --progress scans instead." \
        "$(head -1 "$work/err")"
done

# --help and --version are the desktop program's, with a display or without one.
for option in --help -h --version; do
    for display in "" :5799; do
        out=$("${no_display[@]}" ${display:+DISPLAY=$display} "$open_or_scan" "$build" -j 2 \
            "$option" 2>"$work/err")
        expect "$option, display [$display]: the status" 0 "$?"
        expect "$option, display [$display]: the desktop program's text" \
            "$("$build/ui/korvala" "$option")" "$out"
        expect "$option, display [$display]: nothing on standard error" "" "$(cat "$work/err")"
    done
done
expect "--help: the desktop program's usage" "Usage: korvala [--jobs N] [DIRECTORY]" \
    "$("${no_display[@]}" "$open_or_scan" "$build" --help | head -1)"

# With a display, on a virtual X server of the test's own: the window opens on the directory
# given; a Qt plugin of the tests ends the program once it is up. The server picks a free display
# itself and names it once it takes connections (-displayfd), so that servers started at once by
# tests beside this one cannot take the same; it lets any client of this machine in (-ac), as
# no other knows of it for the second it lives. One the program then cannot reach (seen once in
# a whole ./test.sh under load, never alone) is named with what the server said, and the run is
# tried again on a new one.
server=
stop_server() { [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }; }
trap 'stop_server; rm -rf "$work"' EXIT
if command -v Xvfb >/dev/null; then
    for attempt in 1 2 3; do
        : >"$work/display"
        Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1024x768x24 3>"$work/display" \
            2>"$work/xvfb.err" &
        server=$!
        for _ in $(seq 200); do
            grep -qx '[0-9][0-9]*' "$work/display" && break
            kill -0 "$server" 2>/dev/null || break
            sleep 0.05
        done
        out=$(cd / && "${no_display[@]}" DISPLAY=":$(cat "$work/display")" \
            QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=korvala-exit-when-shown \
            "$open_or_scan" "$build" -j0 "$work/tree/sub" 2>"$work/err")
        alive=$(kill -0 "$server" 2>/dev/null && echo running || echo ended)
        stop_server
        server=
        grep -qE '^qt.qpa.xcb: could not connect|cannot open the display' "$work/err" || break
        echo "attempt $attempt: the X server (display [$(cat "$work/display")], $alive) could" \
            "not be reached; it said: $(cat "$work/xvfb.err")" >&2
    done
    expect "with a display: the window, on the directory given" \
        "$(printf 'shown: Korvala\ndirectory: %s' "$work/tree/sub")" "$out"
    expect "with a display: nothing on standard error" "" "$(cat "$work/err")"
else
    echo "skipped: with a display (no Xvfb)"
fi
"${no_display[@]}" DISPLAY=:5799 "$open_or_scan" "$build" --jobs x >/dev/null 2>&1
expect "a wrong option's status" 2 "$?"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
