#!/usr/bin/env bash
# Times korvala-scan.exe --jobs 0 (the parallel walk, a thread per online processor) against
# --jobs 1 (the one-thread walk) under Wine on the same tree, warm cache: each round runs the two
# side by side, the order swapped every round, and checks that they print the same four lines.
# Prints every round, the medians and the median of the rounds' ratios (--jobs 0 / --jobs 1).
#
#   bench/wine_jobs.sh TREE [ROUNDS]     (TREE: e.g. the wide tree of bench/make_trees.sh)
#
# Uses the 64-bit build in build-win64 (KORVALA_WIN64_BUILD to choose another; KORVALA_JOBS to
# time another job count than 0). Wrap it in `flock /tmp/korvala-bench.lock` on a shared machine.
# Wine is not Windows: its directory reads hold one lock for the whole process, so this measures
# that the parallel walk costs nothing there, not what it gains on Windows.
set -euo pipefail
tree=$(cd "${1:?usage: bench/wine_jobs.sh TREE [ROUNDS]}" && pwd)
rounds=${2:-9}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${KORVALA_WIN64_BUILD:-$here/../build-win64}
scan=$build/bin/korvala-scan.exe
jobs=${KORVALA_JOBS:-0}
[[ -f $scan ]] || { echo "wine_jobs.sh: no $scan (build the 64-bit Windows programs)" >&2; exit 1; }
export WINEPREFIX=/tmp/korvala-wine-bench-jobs-$(id -u) WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1
out=$(mktemp)
trap 'wineserver -k 2>/dev/null || true; rm -f "$out"' EXIT

root="Z:${tree//\//\\}"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# One run: its seconds, and its four lines in $out.
run() {
    local start end
    start=$(date +%s.%N)
    wine "$scan" --jobs "$1" "$root" >"$out"
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }'
}

# The Wine server and the file cache warm; the one-thread walk's lines are the reference.
run 1 >/dev/null
expected=$(cat "$out")
echo "cores online: $(nproc); tree: $tree"
one=() many=() ratios=()
check() {
    if [[ $(cat "$out") != "$expected" ]]; then
        echo "wine_jobs.sh: --jobs $1 printed other lines:" >&2
        cat "$out" >&2
        exit 1
    fi
}
for i in $(seq "$rounds"); do
    if ((i % 2)); then
        one+=("$(run 1)"); check 1
        many+=("$(run "$jobs")"); check "$jobs"
    else
        many+=("$(run "$jobs")"); check "$jobs"
        one+=("$(run 1)"); check 1
    fi
    ratios+=("$(awk -v m="${many[-1]}" -v o="${one[-1]}" 'BEGIN { printf "%.3f", m / o }')")
    echo "round $i: --jobs 1 ${one[-1]} s, --jobs $jobs ${many[-1]} s, ratio ${ratios[-1]}"
done
echo "medians: --jobs 1 $(printf '%s\n' "${one[@]}" | median) s," \
    "--jobs $jobs $(printf '%s\n' "${many[@]}" | median) s," \
    "pair ratio $(printf '%s\n' "${ratios[@]}" | median); the same four lines every run"
