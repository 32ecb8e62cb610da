#!/usr/bin/env bash
# Times korvala.exe under Wine against korvala-scan.exe under Wine on the same tree: from the press
# on Scan to the results window on the screen, on Xvfb with openbox. Each round runs the two side
# by side, the order swapped every round, and also korvala-scan.exe --version, the cost of
# starting a program under Wine, which the desktop figure does not include (the program is
# already running when Scan is pressed). While a scan runs, xprop counts the captions from outside.
#
#   bench/gui/wine_run.sh TREE [ROUNDS]     (TREE: e.g. the wide tree of bench/make_trees.sh)
# Uses the 64-bit build in build-win64 (KORVALA_WIN64_BUILD to choose another). Wrap it in
# `flock /tmp/korvala-bench.lock` on a shared machine.
set -euo pipefail
tree=$(cd "${1:?usage: bench/gui/wine_run.sh TREE [ROUNDS]}" && pwd)
rounds=${2:-5}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${KORVALA_WIN64_BUILD:-$here/../../build-win64}
export KORVALA_BENCH_TREE=$tree KORVALA_BENCH_ROUNDS=$rounds
export KORVALA_EXE=$build/bin/korvala.exe
export KORVALA_SCAN_EXE=$build/bin/korvala-scan.exe
export KORVALA_PROBE_EXE=$build/bin/korvala_window_probe.exe
export WINEPREFIX=/tmp/korvala-wine-bench-$(id -u) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1

xvfb-run -a -s "-screen 0 1024x768x24" bash <<'ROUNDS'
set -euo pipefail
trap 'wineserver -k 2>/dev/null || true; kill %1 2>/dev/null || true' EXIT
openbox >/dev/null 2>&1 &
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && echo "window manager: openbox, running"
tree=$KORVALA_BENCH_TREE
root="Z:${tree//\//\\}"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }

# The Wine server and the file cache warm.
wine "$KORVALA_SCAN_EXE" "$root" >/dev/null

gui_run() {
    (cd "$tree" && exec wine "$KORVALA_EXE") >/dev/null 2>&1 &
    local pid=$!
    wine "$KORVALA_PROBE_EXE" scan-button >/dev/null
    local main
    # Of the two windows named Korvala, the main one is transient for the application window.
    main=$(for window in $(xdotool search --name '^Korvala$'); do
        xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'window id' && echo "$window"
    done | head -n 1)
    xprop -spy -id "$main" WM_NAME >/tmp/korvala-wine-bench-captions.$$ &
    local spy=$!
    gui+=("$(wine "$KORVALA_PROBE_EXE" time-scan | tr -d '\r')")
    kill "$spy"
    captions+=("$(($(wc -l </tmp/korvala-wine-bench-captions.$$) - 1))")
    rm -f /tmp/korvala-wine-bench-captions.$$
    wine "$KORVALA_PROBE_EXE" results >/dev/null
    wine "$KORVALA_PROBE_EXE" close-main
    wait "$pid" || true
}
cli_run() { cli+=("$(seconds wine "$KORVALA_SCAN_EXE" --jobs 1 "$root")"); }
gui=() cli=() start=() captions=() ratios=()
for i in $(seq "$KORVALA_BENCH_ROUNDS"); do
    if (( i % 2 )); then gui_run; cli_run; else cli_run; gui_run; fi
    start+=("$(seconds wine "$KORVALA_SCAN_EXE" --version)")
    ratios+=("$(awk -v g="${gui[-1]}" -v c="${cli[-1]}" 'BEGIN { printf "%.3f", g / c }')")
    echo "round $i: korvala.exe Scan to results ${gui[-1]} s (${captions[-1]} captions seen), korvala-scan.exe ${cli[-1]} s, a Wine start ${start[-1]} s"
done
echo "medians: korvala.exe $(printf '%s\n' "${gui[@]}" | median) s, korvala-scan.exe $(printf '%s\n' "${cli[@]}" | median) s, a Wine start $(printf '%s\n' "${start[@]}" | median) s, pair ratio $(printf '%s\n' "${ratios[@]}" | median)"
ROUNDS
