#!/usr/bin/env bash
# Times the desktop program on a real X server (Xvfb) against korvala-scan on the same tree:
# from the click on Scan to the results window, the memory the scan adds, and the cost of one
# caption change, ours and Qt's own. While a scan runs, xprop reads the caption from outside.
#
#   bench/gui/run.sh TREE [RUNS]     (TREE: e.g. the wide tree of bench/make_trees.sh)
# Needs: xvfb, xauth, x11-utils (xprop), hyperfine.
set -euo pipefail
tree=$(cd "${1:?usage: bench/gui/run.sh TREE [RUNS]}" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${KORVALA_GUI_BENCH_BUILD:-/tmp/korvala-gui-bench-build}

cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvala-gui-bench korvala-scan korvala-send-floor >/dev/null
bench=$build/korvala-gui-bench
scan=$build/korvala/cli/korvala-scan

on_x() { QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$@" 2>/dev/null; }
field() { awk -v k="$1" '$1 == k { print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "tree: $tree ($(find "$tree" -mindepth 1 -not -name '.*' | wc -l) entries), $runs runs each, warm cache"
"$scan" "$tree" >/dev/null

# Each desktop run is paired with a korvala-scan run beside it, the order swapped every time: on a
# shared machine speed drifts by tens of percent over minutes, and two runs side by side see the
# same drift. The goal is judged on the median of the pairs' ratios.
gui_run() {
    local out
    out=$(on_x "$bench" scan "$tree")
    gui_times+=("$(field scan_to_results_s <<<"$out")")
    growth+=("$(field rss_growth_kb <<<"$out")")
}
cli_run() { cli_times+=("$( { /usr/bin/time -f %e "$scan" "$tree" >/dev/null; } 2>&1 )"); }
gui_times=() cli_times=() growth=() ratios=()
for i in $(seq "$runs"); do
    if (( i % 2 )); then gui_run; cli_run; else cli_run; gui_run; fi
    ratios+=("$(awk -v g="${gui_times[-1]}" -v c="${cli_times[-1]}" 'BEGIN { printf "%.3f", g / c }')")
done
gui=$(printf '%s\n' "${gui_times[@]}" | median)
cli=$(printf '%s\n' "${cli_times[@]}" | median)
echo "Scan to results window (desktop, median): ${gui} s"
echo "korvala-scan, same tree (median):         ${cli} s"
echo "ratio of the medians:                     $(awk -v g="$gui" -v c="$cli" 'BEGIN { printf "%.2f", g / c }')"
echo "ratio desktop / korvala-scan, pairs:      median $(printf '%s\n' "${ratios[@]}" | median)" \
    "(each: ${ratios[*]})"
echo "resident memory the scan adds (median):   $(printf '%s\n' "${growth[@]}" | median) kB"

for way in caption qt-caption; do
    on_x "$bench" "$way" 200000 | sed 's/^/  /'
done
echo "the floor under a caption, one send() to a reader in another process:"
"$build/korvala-send-floor" | sed 's/^/  /'

# The caption as another process sees it while a scan runs: it must change between reads.
echo "xprop during a scan:"
on_x bash -c '
    "$1" scan "$2" >/dev/null &
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        id=$(xwininfo -root -tree 2>/dev/null | grep -m1 "\"Korvala\")" | awk "{ print \$1 }")
        [ -n "$id" ] && break; sleep 0.2
    done
    for _ in 1 2 3; do sleep 0.5; xprop -id "$id" _NET_WM_NAME | sed "s/^/  /"; done
    wait' _ "$bench" "$tree"
