#!/usr/bin/env bash
# What building and handing over the progress lines costs, as a share of the walk's time on the
# wide tree, measured three ways:
#   1. perf samples of korvala-scan itself (software clock, DWARF call stacks): the share of the
#      walk's samples inside ProgressLineBuilder::Build and its callees and inside the sink. A
#      share within one run, so a machine that slows down under other load moves it little;
#   2. the micro-benchmark of one line built and handed over, times the number of lines, over
#      korvala-scan's median time;
#   3. the same walk timed with a sink that discards each line and with no sink at all
#      (korvala-silent-scan), one run of each per round, the order swapped every round. This
#      is the most direct, but a difference of about one per cent drowns in the run-to-run
#      spread of a shared machine: the table shows that spread.
#
#   bench/progress_share.sh
#
# Needs the benchmark targets of a Release build in BUILD (default: build in this checkout):
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVALA_BUILD_BENCHMARKS=ON
#   cmake --build build -j --target korvala-scan korvala-silent-scan korvala-micro
# Settings (environment): BUILD, BENCH_TREES, BENCH_OUT as for compare.sh; ROUNDS (default 20).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${BUILD:-$(dirname "$here")/build}
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
rounds=${ROUNDS:-20}
scan=$build/cli/korvala-scan
silent=$build/bench/korvala-silent-scan
micro=$build/bench/korvala-micro
for program in "$scan" "$silent" "$micro"; do
    [[ -x $program ]] || { echo "progress_share.sh: $program is missing (see the comment above)" >&2; exit 1; }
done

"$here/make_trees.sh" wide
root=$trees/wide
mkdir -p "$out"

rm -f "$out"/progress-round*.json
discard=(--command-name "discarding sink" "$silent --discard $root")
none=(--command-name "no sink" "$silent $root")
for ((round = 0; round < rounds; round++)); do
    ((round == 0)) && w=1 || w=0
    if ((round % 2 == 0)); then pair=("${discard[@]}" "${none[@]}"); else pair=("${none[@]}" "${discard[@]}"); fi
    hyperfine -N --style basic --warmup "$w" --runs 1 "${pair[@]}" \
        --export-json "$out/progress-round$round.json" >/dev/null 2>/dev/null
done

# The samples: is there a working perf here (it needs perf_event_paranoid <= 2 or root)?
perf_report=$out/progress-perf.txt
if perf record -q -e cpu-clock -o "$out/perf-probe.data" true >/dev/null 2>&1; then
    perf record -q -e cpu-clock -F 4000 --call-graph dwarf,4096 -o "$out/progress-perf.data" \
        "$scan" --jobs 1 "$root" >/dev/null 2>&1
    perf report -i "$out/progress-perf.data" --children --sort sym --stdio -g none \
        >"$perf_report" 2>/dev/null
    rm -f "$out/progress-perf.data"
else
    echo "progress_share.sh: perf cannot sample here; the samples are left out" >&2
    : >"$perf_report"
fi
rm -f "$out/perf-probe.data"

"$micro" --benchmark_filter='^ProgressLineHandOver$' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$out/progress-micro.json" 2>/dev/null

python3 "$here/summarize.py" share "$root.manifest" "$perf_report" "$out/progress-micro.json" \
    "$out"/progress-round*.json | tee "$out/progress-summary.md"
