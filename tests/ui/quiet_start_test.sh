#!/usr/bin/env bash
# The desktop program started where the session sets no XDG_RUNTIME_DIR (a console login, `su -`)
# says nothing on standard error and leaves nothing behind in TMPDIR, where Qt would otherwise make
# its runtime directory: on a virtual X server and off screen, and when SIGTERM ends it.
#   quiet_start_test.sh KORVALA PLUGIN_DIRECTORY
set -uo pipefail
korvala=$(realpath "$1")
plugins=$(realpath "$2")
work=$(mktemp -d /tmp/korvala-quiet-start-XXXXXX)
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
mkdir -p "$work/tree" "$work/home" "$work/tmp"
quiet=(env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY HOME="$work/home"
    XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
    XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work/tmp")
shown=$(printf 'shown: Korvala\ndirectory: %s' "$work/tree")
ends_when_shown=(QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=korvala-exit-when-shown)

if command -v xvfb-run >/dev/null; then
    # From a display number of its own choosing, not racing other runs for the first free one.
    out=$(xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1024x768x24" "${quiet[@]}" \
        "${ends_when_shown[@]}" QT_QPA_PLATFORM=xcb timeout 60 "$korvala" "$work/tree" \
        2>"$work/err")
    expect "on an X server: the window" "$shown" "$out"
    expect "on an X server: nothing on standard error" "" "$(cat "$work/err")"
    expect "on an X server: nothing left in TMPDIR" "" "$(ls -A "$work/tmp")"
else
    echo "skipped: on an X server (no xvfb-run)"
fi

out=$(env -u DISPLAY "${quiet[@]}" "${ends_when_shown[@]}" QT_QPA_PLATFORM=offscreen timeout 60 \
    "$korvala" "$work/tree" 2>"$work/err")
expect "off screen: the window" "$shown" "$out"
expect "off screen: nothing on standard error" "" "$(cat "$work/err")"
expect "off screen: nothing left in TMPDIR" "" "$(ls -A "$work/tmp")"

# Ended by SIGTERM once its runtime directory is there, as a session's end does.
env -u DISPLAY "${quiet[@]}" QT_QPA_PLATFORM=offscreen timeout 60 "$korvala" "$work/tree" \
    2>"$work/err" &
program=$!
for _ in $(seq 600); do
    [[ -z $(ls -A "$work/tmp") ]] || break
    sleep 0.1
done
expect "ended by SIGTERM: its runtime directory while it runs" 1 "$(ls -A "$work/tmp" | wc -l)"
kill -TERM "$program"
wait "$program"
expect "ended by SIGTERM: the status" 143 "$?"
expect "ended by SIGTERM: nothing left in TMPDIR" "" "$(ls -A "$work/tmp")"
expect "ended by SIGTERM: nothing on standard error" "" "$(cat "$work/err")"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
