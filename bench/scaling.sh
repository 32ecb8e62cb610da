#!/usr/bin/env bash
# How korvala-scan --jobs N scales: 1, 2, 4, 8 and all cores on the wide and source trees, warm
# cache, interleaved rounds beside the one-thread floor, and the speed-up per thread.
#
#   bench/scaling.sh [wide|source ...]        (both when none is named)
#
# Settings (environment): KORVALA_SCAN, BENCH_TREES, BENCH_OUT as for compare.sh; ROUNDS
# (default 7), each one hyperfine invocation running every command once, starting one further on.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
rounds=${ROUNDS:-7}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source)
cores=$(nproc)

mkdir -p "$out"
floor=$out/korvala-floor
if [[ ! -x $floor || $here/floor/floor_walk.cpp -nt $floor ]]; then
    g++ -O2 -std=c++20 -Wall -Wextra -o "$floor" "$here/floor/floor_walk.cpp"
fi
"$here/make_trees.sh" "${kinds[@]}"

for kind in "${kinds[@]}"; do
    root=$trees/$kind
    names=(floor) commands=("$floor $root")
    for jobs in 1 2 4 8 "$cores"; do
        names+=("jobs $jobs")
        commands+=("$scan --jobs $jobs $root")
    done
    n=${#commands[@]}
    rm -f "$out/$kind"-scaling*.json
    for ((round = 0; round < rounds; round++)); do
        args=()
        for ((i = 0; i < n; i++)); do
            j=$(((i + round) % n))
            args+=(--command-name "${names[j]}" "${commands[j]}")
        done
        ((round == 0)) && w=1 || w=0
        hyperfine -N --style basic --warmup "$w" --runs 1 \
            --export-json "$out/$kind-scaling$round.json" "${args[@]}" >/dev/null 2>&1
    done
    python3 "$here/summarize.py" scaling "$kind" "$out/$kind"-scaling*.json |
        tee "$out/$kind-scaling.md"
done
