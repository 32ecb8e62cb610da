#!/usr/bin/env bash
# Times korvala.exe --jobs 0 (a thread per online processor, as it starts) against --jobs 1 (the
# one-thread walk) under Wine on Xvfb with a window manager: from the press on Scan to the results
# window, the two side by side in each pair, the order swapped every pair. Each scan is also
# watched from outside: another X client counts the caption's changes
# (bench/gui/caption_watch.cpp) and reads the last caption, which must be the last progress line
# of the one-thread walk (`korvala-scan.exe --progress --jobs 1` on the same tree gives it), and
# korvala_window_probe.exe reads the results window, whose four lines must be korvala-scan.exe's.
#
#   bench/gui/wine_jobs.sh TREE [PAIRS] [WM ...]     WM: openbox, xfwm4 (default: openbox)
# TREE: e.g. the wide tree of bench/make_trees.sh. Uses the 64-bit build in build-win64
# (KORVALA_WIN64_BUILD to choose another). Wrap it in `flock /tmp/korvala-bench.lock` on a shared
# machine. Needs: xvfb, x11-utils (xprop), xdotool, g++ and libxcb's headers (for the watcher).
# Wine is not Windows: it reads directories under one lock for the whole process (see
# bench/wine_jobs.sh), so this shows what the threads cost or take there, not on Windows.
set -euo pipefail
tree=$(cd "${1:?usage: bench/gui/wine_jobs.sh TREE [PAIRS] [WM ...]}" && pwd)
pairs=${2:-5}
shift $(($# < 2 ? $# : 2))
window_managers=("${@:-openbox}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${KORVALA_WIN64_BUILD:-$here/../../build-win64}
exe=$build/bin/korvala.exe scan=$build/bin/korvala-scan.exe probe=$build/bin/korvala_window_probe.exe
for program in "$exe" "$scan" "$probe"; do
    [[ -f $program ]] || { echo "wine_jobs.sh: no $program (build the 64-bit Windows programs with tests)" >&2; exit 1; }
done
export WINEPREFIX=/tmp/korvala-wine-bench-gui-jobs-$(id -u) WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
session=$(mktemp -d /tmp/korvala-wine-jobs.XXXXXX)
server_pid='' wm_pid=''
stop_display() {
    wineserver -k 2>/dev/null || true
    if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null || true; fi
    if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    server_pid='' wm_pid=''
}
trap 'stop_display; rm -rf "$session"' EXIT
g++ -std=c++20 -O2 -I"$here" -o "$session/caption-watch" "$here/caption_watch.cpp" -lxcb
mkdir -p "$WINEPREFIX"
[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1

root="Z:${tree//\//\\}"
field() { awk -v k="$1" '$1 == k { sub(/^[^ ]* /, ""); print }' "$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }

# The file cache and a Wine server warm; the reference lines from the one-thread walk.
wine "$scan" --jobs 1 --progress "$root" >"$session/lines" 2>"$session/progress"
expected_caption=$(tail -n 1 "$session/progress" | tr -d '\r')
expected_lines=$(tr -d '\r' <"$session/lines")
rm -f "$session/progress"
wineserver -k 2>/dev/null || true
echo "cores online: $(nproc); tree: $tree; korvala.exe of $(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "the one-thread walk's last progress line: $expected_caption"

start_display() {  # WM
    local display
    for _ in $(seq 50); do
        display=$((100 + RANDOM % 100))
        [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]] || break
    done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
    server_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
    # xfwm4 in a D-Bus session of its own, which ends with it; the pid is the manager's own.
    rm -f "$session/wm.pid"
    case $1 in
        openbox) openbox >/dev/null 2>&1 & wm_pid=$! ;;
        xfwm4)
            NO_AT_BRIDGE=1 dbus-run-session -- sh -c 'echo $$ >"$0"; exec xfwm4' "$session/wm.pid" \
                >/dev/null 2>&1 &
            for _ in $(seq 100); do [[ -s $session/wm.pid ]] && break; sleep 0.1; done
            wm_pid=$(cat "$session/wm.pid")
            ;;
        *) echo "wine_jobs.sh: unknown window manager '$1'" >&2; return 2 ;;
    esac
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "== $1: did not start"; return 1; }
    sleep 1
    echo "== $1 on $DISPLAY: running, pid $wm_pid"
}

# One scan with --jobs JOBS: its seconds and what was seen, as "name value" lines in $session/run.
gui_run() {  # JOBS
    (cd "$tree" && exec wine "$exe" --jobs "$1") >/dev/null 2>&1 &
    local pid=$! main watcher seconds
    wine "$probe" scan-button >/dev/null
    # Of the two windows named Korvala, the main one is transient for the application window.
    main=$(for window in $(xdotool search --name '^Korvala$'); do
        xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'window id' && echo "$window"
    done | head -n 1)
    rm -f "$session/in" && mkfifo "$session/in"
    "$session/caption-watch" "$main" <"$session/in" >"$session/watch" &
    watcher=$!
    exec 7>"$session/in"
    for _ in $(seq 100); do grep -q '^ready$' "$session/watch" 2>/dev/null && break; sleep 0.05; done
    seconds=$(wine "$probe" time-scan | tr -d '\r')
    exec 7>&-
    wait "$watcher"
    wine "$probe" results | tr -d '\r' >"$session/results"
    wine "$probe" close-main
    wait "$pid" || true
    {
        echo "seconds $seconds"
        grep -v '^ready$' "$session/watch"
        [[ $(field last_title "$session/watch") == "$expected_caption" ]] && echo "last_caption_exact yes" || echo "last_caption_exact no"
        [[ $(cat "$session/results") == "$expected_lines" ]] && echo "four_lines_same yes" || echo "four_lines_same no"
    } >"$session/run"
}

for wm in "${window_managers[@]}"; do
    start_display "$wm"
    # Each pair takes a scan of each; the first scan of a display, which only warms it, is not kept.
    gui_run 1
    declare -A seen=()
    one=() many=() ratios=()
    note() {  # JOBS
        local name
        for name in changes_per_s fewest_in_a_second most_in_a_second longest_gap_ms last_caption_exact four_lines_same; do
            seen[$1.$name]+="$(field "$name" "$session/run") "
        done
        if [[ $(field last_caption_exact "$session/run") != yes || $(field four_lines_same "$session/run") != yes ]]; then
            echo "   --jobs $1: the last caption or the results differ:"; sed 's/^/      /' "$session/run" "$session/results"
        fi
    }
    for i in $(seq "$pairs"); do
        if ((i % 2)); then
            gui_run 1; one+=("$(field seconds "$session/run")"); note 1
            gui_run 0; many+=("$(field seconds "$session/run")"); note 0
        else
            gui_run 0; many+=("$(field seconds "$session/run")"); note 0
            gui_run 1; one+=("$(field seconds "$session/run")"); note 1
        fi
        ratios+=("$(awk -v m="${many[-1]}" -v o="${one[-1]}" 'BEGIN { printf "%.3f", m / o }')")
        echo "   pair $i: --jobs 1 ${one[-1]} s, --jobs 0 ${many[-1]} s, ratio ${ratios[-1]}"
    done
    echo "   medians: --jobs 1 $(printf '%s\n' "${one[@]}" | median) s, --jobs 0 $(printf '%s\n' "${many[@]}" | median) s," \
        "pair ratio $(printf '%s\n' "${ratios[@]}" | median) (ratios $(printf '%s\n' "${ratios[@]}" | range))"
    for jobs in 0 1; do
        echo "   --jobs $jobs captions another client saw: $(tr ' ' '\n' <<<"${seen[$jobs.changes_per_s]}" | grep . | median) a second" \
            "(each: ${seen[$jobs.changes_per_s]% }); whole seconds $(tr ' ' '\n' <<<"${seen[$jobs.fewest_in_a_second]}" | grep . | range | cut -d- -f1)" \
            "to $(tr ' ' '\n' <<<"${seen[$jobs.most_in_a_second]}" | grep . | range | cut -d- -f2) changes;" \
            "longest gap $(tr ' ' '\n' <<<"${seen[$jobs.longest_gap_ms]}" | grep . | range | cut -d- -f2) ms;" \
            "last caption exact: ${seen[$jobs.last_caption_exact]% }; four lines the same: ${seen[$jobs.four_lines_same]% }"
    done
    unset seen
    stop_display
done
