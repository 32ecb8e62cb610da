#!/usr/bin/env bash
# Times korvala-scan's export and disk-usage count on all cores against the plain scan and the
# peers' own exports, warm cache, and takes each one's peak resident memory. Before timing,
# checks that the export is the same file for --jobs 1 and --jobs 0.
#
#   bench/export.sh [wide|source|deep|wide2|first-heavy ...]     (all five when none is named)
#
# Settings (environment): KORVALA_SCAN (default build/cli/korvala-scan in this checkout),
# BENCH_TREES, BENCH_OUT as for compare.sh; RUNS timed runs of each command (default 10),
# WARMUP (default 2).
set -euo pipefail
export LC_ALL=C
export SOURCE_DATE_EPOCH=1700000000

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
runs=${RUNS:-10}
warmup=${WARMUP:-2}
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

# Peak resident memory in MiB of one run of the command.
peak() {
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.1f", $1 / 1024 }'
}

for kind in "${kinds[@]}"; do
    root=$trees/$kind
    "$scan" --jobs 1 --all --export "$out/one.json" "$root" >/dev/null
    "$scan" --jobs 0 --all --export "$out/all.json" "$root" >/dev/null
    cmp -s "$out/one.json" "$out/all.json" || { echo "export.sh: $kind: --jobs 0 wrote another file" >&2; exit 1; }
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
    order=(plain export all all-export all-disk-usage gdu-export ncdu-export du gdu-summary)
    args=()
    for name in "${order[@]}"; do
        args+=(-n "$name" "${commands[$name]}")
    done
    hyperfine -N -w "$warmup" -r "$runs" --export-json "$out/export-$kind.json" "${args[@]}" \
        >/dev/null
    echo
    echo "## $kind"
    python3 - "$out/export-$kind.json" <<'EOF'
import json, statistics, sys
results = {r["command"]: statistics.median(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
for name, seconds in results.items():
    print(f"{name:16} {seconds * 1000:9.1f} ms")
print(f"export / plain {results['export'] / results['plain']:.2f}x; "
      f"--all --disk-usage / --all {results['all-disk-usage'] / results['all']:.2f}x")
EOF
    for name in plain export all-export gdu-export ncdu-export; do
        # shellcheck disable=SC2086
        echo "peak memory $name: $(peak ${commands[$name]}) MiB"
    done
    unset commands
done
rm -f "$file"
