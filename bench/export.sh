#!/usr/bin/env bash
# Times korvala-scan's export and disk-usage count on all cores against the plain scan and the
# peers' own exports, warm cache, and takes each export's peak resident memory. Before timing,
# checks that the export is the same file for --jobs 1 and --jobs 0.
#
#   bench/export.sh [wide|source|deep|wide2|first-heavy ...]     (all five when none is named)
#
# Settings (environment): KORVALA_SCAN (default build/cli/korvala-scan in this checkout),
# BENCH_TREES, BENCH_OUT as for compare.sh; ROUNDS (default 5) of RUNS timed runs of each
# command (default 2), each round starting at the next command, so that a machine whose speed
# drifts slows them alike; WARMUP untimed runs first (default 1); RSS_RUNS runs of each export
# under /usr/bin/time, of which the largest peak is given (default 3).
set -euo pipefail
export LC_ALL=C
export SOURCE_DATE_EPOCH=1700000000

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
rounds=${ROUNDS:-5}
runs=${RUNS:-2}
warmup=${WARMUP:-1}
rss_runs=${RSS_RUNS:-3}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source deep wide2 first-heavy)

for tool in hyperfine du ncdu gdu python3 /usr/bin/time "$scan"; do
    command -v "$tool" >/dev/null || { echo "export.sh: '$tool' is missing" >&2; exit 1; }
done
"$here/make_trees.sh" "${kinds[@]}"
mkdir -p "$out"
file=$out/export.json

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'),"\
     "Linux $(uname -r), $(df --output=fstype "$trees" | tail -n 1) at $trees"

# The largest peak resident memory, in MiB, of RSS_RUNS runs of the command.
peak() {
    for _ in $(seq "$rss_runs"); do
        /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
    done | sort -n | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'
}

names=(plain export all all-export all-disk-usage gdu-export ncdu-export du gdu-summary)
for kind in "${kinds[@]}"; do
    root=$trees/$kind
    "$scan" --jobs 1 --all --export "$out/one.json" "$root" >/dev/null
    "$scan" --jobs 0 --all --export "$out/all.json" "$root" >/dev/null
    if ! cmp -s "$out/one.json" "$out/all.json"; then
        echo "export.sh: $kind: --jobs 0 wrote another file than --jobs 1" >&2
        exit 1
    fi
    rm -f "$out/one.json" "$out/all.json"

    declare -A commands=(
        [plain]="$scan --jobs 0 $root"
        [export]="$scan --jobs 0 --export $file $root"
        [all]="$scan --all --jobs 0 $root"
        [all-export]="$scan --all --jobs 0 --export $file $root"
        [all-disk-usage]="$scan --all --disk-usage --jobs 0 $root"
        [gdu-export]="gdu -n -p -o $file $root"
        [ncdu-export]="ncdu -0 -o $file $root"
        [du]="du -s $root"
        [gdu-summary]="gdu -n -p -s $root"
    )
    jsons=()
    for round in $(seq "$rounds"); do
        args=()
        for i in "${!names[@]}"; do
            name=${names[$(((i + round - 1) % ${#names[@]}))]}
            args+=(-n "$name" "${commands[$name]}")
        done
        json=$out/export-$kind-$round.json
        hyperfine -N -w "$([[ $round == 1 ]] && echo "$warmup" || echo 0)" -r "$runs" \
            --export-json "$json" "${args[@]}" >/dev/null 2>&1
        jsons+=("$json")
    done
    echo
    echo "## $kind ($rounds rounds of $runs runs, medians)"
    python3 - "${jsons[@]}" <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
median = {name: statistics.median(values) for name, values in times.items()}
for name in ["plain", "export", "all", "all-export", "all-disk-usage", "gdu-export",
             "ncdu-export", "du", "gdu-summary"]:
    print(f"{name:16} {median[name] * 1000:9.1f} ms")
print(f"export / plain {median['export'] / median['plain']:.2f}x; "
      f"--all --export / --all {median['all-export'] / median['all']:.2f}x; "
      f"--all --disk-usage / --all {median['all-disk-usage'] / median['all']:.2f}x")
PY
    for name in plain export all-export gdu-export ncdu-export; do
        # shellcheck disable=SC2086
        echo "peak memory $name: $(peak ${commands[$name]}) MiB (largest of $rss_runs)"
    done
    unset commands
done
rm -f "$file"
