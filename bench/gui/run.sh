#!/usr/bin/env bash
# Times the desktop program on Xvfb under each window manager, and under none, as it starts (all
# cores) and with --jobs 1, against korvala-scan --jobs 0 on the same tree: from the click on Scan to the results window on the screen, the
# memory the scan adds, the window manager's and the X server's CPU time during the scan, and the
# caption's changes as another X client sees them (bench/gui/caption_watch.cpp); then what the
# captions alone cost the window manager at the program's pace and at slower ones, and what title
# changes from a client with no toolkit cost it (bench/gui/bare_titles.cpp).
#
#   bench/gui/run.sh TREE [PAIRS] [WM ...]     WM: none openbox xfwm4 kwin mutter (default: all)
# TREE: e.g. the wide tree of bench/make_trees.sh. Each window manager's runs hold
# /tmp/korvala-bench.lock, so that no other benchmark runs meanwhile.
# With KORVALA_GUI_BENCH_BASE set to the korvala-gui-bench of another build (another commit's,
# built the same way), each window manager's runs are PAIRS pairs instead, that program and this
# one, both as they start (all cores), the order turned every pair: the scan to the results
# window and the memory the scan adds, each against the other.
# Needs: xvfb, x11-utils (xprop), dbus, openbox, xfwm4, kwin-x11, mutter.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${KORVALA_GUI_BENCH_BUILD:-/tmp/korvala-gui-bench-build}
lock=/tmp/korvala-bench.lock

field() { awk -v k="$1" '$1 == k { print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }

# One window manager on a fresh Xvfb: started, checked, measured, stopped.
one_window_manager() {
    local wm=$1 tree=$2 pairs=$3
    local bench=$build/korvala-gui-bench watch=$build/korvala-caption-watch
    local bare=$build/korvala-bare-titles
    local scan=$build/korvala/cli/korvala-scan
    # Not local: the trap that stops them runs when the function has returned.
    session=$(mktemp -d /tmp/korvala-gui-bench.XXXXXX)
    chmod 700 "$session"
    server_pid='' wm_pid=''
    stop() {
        if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
        if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
        wait 2>/dev/null || true
        rm -rf "$session"
    }
    trap stop EXIT

    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display" 2>/dev/null &
    server_pid=$!
    for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$session/display")" XDG_RUNTIME_DIR=$session QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

    # Each in a D-Bus session of its own, where it wants one; the pid is the manager's own.
    local start=()
    case $wm in
        none) ;;
        openbox) start=(openbox) ;;
        xfwm4) start=(dbus-run-session -- sh -c 'echo $$ >"$0"; exec xfwm4' "$session/pid") ;;
        kwin) start=(dbus-run-session -- sh -c 'echo $$ >"$0"; exec kwin_x11 --replace' "$session/pid") ;;
        mutter) start=(dbus-run-session -- sh -c 'echo $$ >"$0"; exec mutter --x11 --replace --sm-disable' "$session/pid") ;;
        *) echo "run.sh: unknown window manager '$wm'" >&2; return 2 ;;
    esac
    local check='' name=''
    if [ "$wm" != none ]; then
        "${start[@]}" >"$session/wm.log" 2>&1 &
        wm_pid=$!
        for _ in $(seq 200); do
            [ -s "$session/pid" ] && wm_pid=$(cat "$session/pid")
            check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
            [ -n "$check" ] && name=$(xprop -id "$check" _NET_WM_NAME 2>/dev/null | sed -n 's/.* = //p')
            [ -n "$name" ] && break
            sleep 0.1
        done
        if [ -z "$name" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
            echo "== $wm: did not start"; sed 's/^/   /' "$session/wm.log" | tail -5
            return 1
        fi
        sleep 1  # let it settle: its start-up is not the scan's cost
        echo "== $wm: running, pid $wm_pid ($(cat /proc/"$wm_pid"/comm)), _NET_SUPPORTING_WM_CHECK $check names $name"
    else
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
        [ -z "$check" ] || { echo "== none: something manages windows ($check)"; return 1; }
        echo "== none: no _NET_SUPPORTING_WM_CHECK on the root window"
    fi

    if [ -n "${KORVALA_GUI_BENCH_BASE:-}" ]; then
        against_base "$bench" "$watch" "$tree" "$pairs"
        return
    fi
    # The desktop program as it starts (all cores), the same with --jobs 1, and korvala-scan
    # --jobs 0, in a triple each time, the order turned each time.
    local gui=() gui1=() cli=() ratios=() ratios1=() growth=() peak=() growth1=() wm_cpu=() wm_cpu1=()
    local server_cpu=() rate=() fewest=() most=() gap=() last=() qt=() rate1=() last1=()
    gui_run() {  # JOBS
        local out
        out=$("$bench" scan "$tree" --jobs "$1" --server-pid "$server_pid" --watch "$watch" \
            ${wm_pid:+--wm-pid "$wm_pid"} 2>/dev/null)
        if [ "$1" = 1 ]; then
            gui1+=("$(field scan_to_results_exposed_s <<<"$out")")
            growth1+=("$(field rss_growth_kb <<<"$out")")
            [ -n "$wm_pid" ] && wm_cpu1+=("$(field wm_cpu_s <<<"$out")")
            rate1+=("$(field watch_changes_per_s <<<"$out")")
            last1+=("$(field watch_last_title_is_last_line <<<"$out")")
            return
        fi
        gui+=("$(field scan_to_results_exposed_s <<<"$out")")
        growth+=("$(field rss_growth_kb <<<"$out")")
        peak+=("$(field rss_peak_growth_kb <<<"$out")")
        server_cpu+=("$(field server_cpu_s <<<"$out")")
        [ -n "$wm_pid" ] && wm_cpu+=("$(field wm_cpu_s <<<"$out")")
        rate+=("$(field watch_changes_per_s <<<"$out")")
        fewest+=("$(field watch_fewest_in_a_second <<<"$out")")
        most+=("$(field watch_most_in_a_second <<<"$out")")
        gap+=("$(field watch_longest_gap_ms <<<"$out")")
        last+=("$(field watch_last_title_is_last_line <<<"$out")")
        qt+=("$(field qt_title_is_last_line <<<"$out")")
    }
    cli_run() {
        local t0 t1
        t0=$(date +%s.%N); "$scan" --jobs 0 "$tree" >/dev/null; t1=$(date +%s.%N)
        cli+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
    }
    for i in $(seq "$pairs"); do
        if (( i % 2 )); then gui_run 0; gui_run 1; cli_run; else cli_run; gui_run 1; gui_run 0; fi
        ratios+=("$(awk -v g="${gui[-1]}" -v c="${cli[-1]}" 'BEGIN { printf "%.3f", g / c }')")
        ratios1+=("$(awk -v g="${gui[-1]}" -v c="${gui1[-1]}" 'BEGIN { printf "%.3f", g / c }')")
    done
    local alive=no
    [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null || alive=yes
    printf '   scan to results window on screen: median %s s (each: %s)\n' \
        "$(printf '%s\n' "${gui[@]}" | median)" "${gui[*]}"
    printf '   the same with --jobs 1:           median %s s (each: %s)\n' \
        "$(printf '%s\n' "${gui1[@]}" | median)" "${gui1[*]}"
    printf '   korvala-scan --jobs 0, same tree: median %s s (each: %s)\n' \
        "$(printf '%s\n' "${cli[@]}" | median)" "${cli[*]}"
    printf '   ratio desktop / korvala-scan -j0: median of pairs %s (each: %s)\n' \
        "$(printf '%s\n' "${ratios[@]}" | median)" "${ratios[*]}"
    printf '   ratio desktop / desktop --jobs 1: median of pairs %s (each: %s)\n' \
        "$(printf '%s\n' "${ratios1[@]}" | median)" "${ratios1[*]}"
    if [ -n "$wm_pid" ]; then
        printf '   window manager CPU during a scan: median %s s (each: %s); with --jobs 1 median %s s (each: %s); still running: %s\n' \
            "$(printf '%s\n' "${wm_cpu[@]}" | median)" "${wm_cpu[*]}" \
            "$(printf '%s\n' "${wm_cpu1[@]}" | median)" "${wm_cpu1[*]}" "$alive"
    fi
    printf '   X server CPU during a scan:       median %s s\n' "$(printf '%s\n' "${server_cpu[@]}" | median)"
    printf '   caption changes another client sees: median %s a second; whole seconds %s..%s; longest gap %s ms\n' \
        "$(printf '%s\n' "${rate[@]}" | median)" "$(printf '%s\n' "${fewest[@]}" | range | cut -d- -f1)" \
        "$(printf '%s\n' "${most[@]}" | range | cut -d- -f2)" "$(printf '%s\n' "${gap[@]}" | range | cut -d- -f2)"
    printf '   with --jobs 1: median %s changes a second; last caption is the last line: %s\n' \
        "$(printf '%s\n' "${rate1[@]}" | median)" "${last1[*]}"
    printf '   last caption is the last progress line: %s (Qt'"'"'s title: %s)\n' "${last[*]}" "${qt[*]}"
    printf '   resident memory the scan adds:    median %s kB at the results, peak at most %s kB (largest); --jobs 1: median %s kB\n' \
        "$(printf '%s\n' "${growth[@]}" | median)" "$(printf '%s\n' "${peak[@]}" | range | cut -d- -f2)" \
        "$(printf '%s\n' "${growth1[@]}" | median)"
    # What the captions alone cost the window manager at other paces: 2.5 s of a held loop with
    # lines as fast as a scan makes them, the sink's frame stretched (the last: one caption only).
    if [ -n "$wm_pid" ]; then
        for frame in 16 33 50 100000; do
            "$bench" held 2.5 "$frame" --wm-pid "$wm_pid" 2>/dev/null |
                awk '{ v[$1] = $2 } END { printf "   held loop, frame %6d ms: %5.1f captions a second, window manager CPU %s s\n", v["frame_ms"], v["hand_overs_per_s"], v["wm_cpu_s"] }'
        done
    fi
    # The same from a client with no toolkit, a title a frame apart for 2.5 s: what a title
    # change costs the window manager, apart from Qt and the program; and a property it does not
    # read, for the cost of the notification alone.
    if [ -n "$wm_pid" ]; then
        for way in both:16 net-name:16 other:16 both:50; do
            "$bare" "${way%:*}" 2.5 "${way#*:}" "$wm_pid" 2>/dev/null |
                awk '{ v[$1] = $2 } END { printf "   bare client, %-8s frame %2d ms: %5.1f changes a second, window manager CPU %s s\n", v["what"], v["frame_ms"], v["changes_per_s"], v["wm_cpu_s"] }'
        done
    fi
}

# This build's program against KORVALA_GUI_BENCH_BASE's, in pairs, on the server and window
# manager one_window_manager has started.
against_base() {
    local bench=$1 watch=$2 tree=$3 pairs=$4
    local base=() this=() ratios=() base_kb=() this_kb=()
    one_scan() {  # PROGRAM
        "$1" scan "$tree" --jobs 0 --server-pid "$server_pid" --watch "$watch" \
            ${wm_pid:+--wm-pid "$wm_pid"} 2>/dev/null
    }
    local out
    for i in $(seq "$pairs"); do
        for which in $( (( i % 2 )) && echo base this || echo this base); do
            if [ "$which" = base ]; then
                out=$(one_scan "$KORVALA_GUI_BENCH_BASE")
                base+=("$(field scan_to_results_exposed_s <<<"$out")")
                base_kb+=("$(field rss_peak_growth_kb <<<"$out")")
            else
                out=$(one_scan "$bench")
                this+=("$(field scan_to_results_exposed_s <<<"$out")")
                this_kb+=("$(field rss_peak_growth_kb <<<"$out")")
            fi
        done
        ratios+=("$(awk -v t="${this[-1]}" -v b="${base[-1]}" 'BEGIN { printf "%.3f", t / b }')")
    done
    printf '   scan to results, this build: median %s s (each: %s)\n' \
        "$(printf '%s\n' "${this[@]}" | median)" "${this[*]}"
    printf '   scan to results, the base:   median %s s (each: %s)\n' \
        "$(printf '%s\n' "${base[@]}" | median)" "${base[*]}"
    printf '   ratio this / base: median of pairs %s (each: %s)\n' \
        "$(printf '%s\n' "${ratios[@]}" | median)" "${ratios[*]}"
    printf '   memory the scan adds at its peak: this median %s kB, the base median %s kB\n' \
        "$(printf '%s\n' "${this_kb[@]}" | median)" "$(printf '%s\n' "${base_kb[@]}" | median)"
}

if [ "${1:-}" = --one ]; then
    shift
    one_window_manager "$@"
    exit
fi

tree=$(cd "${1:?usage: bench/gui/run.sh TREE [PAIRS] [WM ...]}" && pwd)
pairs=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
wms=("$@")
[ ${#wms[@]} -gt 0 ] || wms=(none openbox xfwm4 kwin mutter)

cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvala-gui-bench korvala-caption-watch korvala-bare-titles korvala-scan >/dev/null

echo "tree: $tree ($(find "$tree" -mindepth 1 -not -name '.*' | wc -l) entries), $pairs pairs under each, warm cache"
"$build/korvala/cli/korvala-scan" "$tree" >/dev/null
for wm in "${wms[@]}"; do
    flock "$lock" "$0" --one "$wm" "$tree" "$pairs" || echo "== $wm: failed"
done
# One caption hand-over, and what the server's notifications of it take while the loop waits.
echo "one hand-over (Qt's setWindowTitle and a flush), 100,000 in a row, no window manager:"
for way in '' --without-property-notify; do
    echo "  ${way:-as the program does it}:"
    flock "$lock" env QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/korvala-gui-bench" hand-overs 100000 $way 2>/dev/null | sed 's/^/    /'
done
