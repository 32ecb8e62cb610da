#!/usr/bin/env bash
# Times korvala-scan's breakdown options against the plain scan and the peers on the benchmark
# trees, warm cache, and gives each command's peak resident memory: --top 10 --depth 2, --all,
# --all --disk-usage and --all --export against the plain scan; --all --disk-usage against
# `du -s` and `gdu -n -p -s`; the export against `gdu -n -p -o` and `ncdu -o` (both count
# dot-names, as --all does); and each with --jobs 0 beside the plain scan's (a command whose name
# ends in -jobs0 is set against `jobs0`, the plain scan on all cores). Before timing, checks that
# --all --disk-usage gives du's figure.
#
#   bench/breakdown.sh [wide|source|deep ...]        (all three when none is named)
#
# Settings (environment): KORVALA_SCAN (default build/cli/korvala-scan), BENCH_TREES (default
# /tmp/korvala-bench), BENCH_OUT (default $BENCH_TREES/results), RUNS (timed runs of each
# command, default 5; 20 on deep), RSS_RUNS (runs under /usr/bin/time -v, default 2).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
rss_runs=${RSS_RUNS:-2}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source deep)

for tool in hyperfine du ncdu gdu python3 /usr/bin/time "$scan"; do
    command -v "$tool" >/dev/null || { echo "breakdown.sh: '$tool' is missing" >&2; exit 1; }
done
mkdir -p "$out"
"$here/make_trees.sh" "${kinds[@]}"

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'),"\
     "Linux $(uname -r), $(df --output=fstype "$trees" | tail -n 1) at $trees"
echo "korvala-scan $("$scan" --version | cut -d' ' -f2), $(gdu --version | sed -n 's/Version:[[:space:]]*//p')" \
     "gdu, $(ncdu --version)"

for kind in "${kinds[@]}"; do
    root=$trees/$kind
    runs=${RUNS:-$([[ $kind == deep ]] && echo 20 || echo 5)}
    # du's figure less the root's own blocks is the last progress line of --all --disk-usage.
    du_bytes=$(du -s -B1 "$root/" | cut -f1)
    root_bytes=$(($(stat -c %b "$root") * 512))
    last=$("$scan" --progress --all --disk-usage "$root" 2>&1 >/dev/null | tail -n 1)
    if [[ $last != *"Size: $((du_bytes - root_bytes))" ]]; then
        echo "breakdown.sh: $kind: '$last' is not du's $du_bytes less $root_bytes" >&2
        exit 1
    fi
    names=(plain top10-depth2 all all-disk-usage all-export jobs0 top10-depth2-jobs0 all-jobs0
        all-export-jobs0 du-s gdu-s gdu-export ncdu-export)
    commands=(
        "$scan $root"
        "$scan --top 10 --depth 2 $root"
        "$scan --all $root"
        "$scan --all --disk-usage $root"
        "$scan --all -o $out/$kind-korvala.json $root"
        "$scan --jobs 0 $root"
        "$scan --jobs 0 --top 10 --depth 2 $root"
        "$scan --jobs 0 --all $root"
        "$scan --jobs 0 --all -o $out/$kind-korvala.json $root"
        "du -s $root"
        "gdu -n -p -s $root"
        "gdu -n -p -o $out/$kind-gdu.json $root"
        "ncdu -o $out/$kind-ncdu.json $root"
    )
    args=()
    for i in "${!names[@]}"; do
        args+=(-n "${names[i]}" "${commands[i]}")
    done
    hyperfine -N --style basic --warmup 1 --runs "$runs" --export-json "$out/$kind-breakdown.json" \
        "${args[@]}" >/dev/null 2>"$out/$kind-breakdown-warnings.txt"
    rss_file=$out/$kind-breakdown-rss.txt
    : >"$rss_file"
    for i in "${!names[@]}"; do
        for ((k = 0; k < rss_runs; k++)); do
            read -ra cmd <<<"${commands[i]}"
            /usr/bin/time -v -o "$out/time.txt" "${cmd[@]}" >/dev/null 2>&1
            kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
            printf '%s\t%s\n' "${names[i]}" "$kb" >>"$rss_file"
        done
    done
    echo
    python3 - "$kind" "$out/$kind-breakdown.json" "$rss_file" <<'PY'
import json, statistics, sys
kind, timings, rss_file = sys.argv[1:4]
results = {r["command"]: r for r in json.load(open(timings))["results"]}
rss = {}
for line in open(rss_file):
    name, kib = line.split()
    rss[name] = max(rss.get(name, 0), int(kib))
plain = statistics.median(results["plain"]["times"])
jobs0 = statistics.median(results["jobs0"]["times"])
print(f"{kind}: median wall time, ratio to the plain scan (on all cores for -jobs0), peak memory")
for name, result in results.items():
    median = statistics.median(result["times"])
    against = jobs0 if name.endswith("-jobs0") else plain
    print(f"  {name:18} {median:8.3f} s  {median / against:6.2f}x  {rss[name] / 1024:8.1f} MiB")
PY
    rm -f "$out/$kind"-{korvala,gdu,ncdu}.json "$out/time.txt"
done
