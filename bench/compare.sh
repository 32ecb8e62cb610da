#!/usr/bin/env bash
# Times korvala-scan against the floor (bench/floor) and its peers on the benchmark trees, warm
# cache, interleaved and repeated, and prints medians, ratios to du and to the floor, and peak
# resident memory. Before timing, checks that korvala-scan's figures equal the floor's and the
# tree maker's.
#
#   bench/compare.sh [wide|source|deep ...]        (all three when none is named)
#
# Settings (environment):
#   KORVALA_SCAN  the program to measure (default: build/cli/korvala-scan in this checkout);
#                 when it does not exist the floor and the peers are still timed
#   BENCH_TREES   where the trees live (default /tmp/korvala-bench; made when missing)
#   BENCH_OUT     where results go (default $BENCH_TREES/results)
#   ROUNDS        hyperfine invocations per tree, each starting at the next command (default 7)
#   RUNS          timed runs of each command per round (default: 1 on wide, 2 on source,
#                 8 on deep, whose runs are short and noisy)
#   WARMUP        untimed runs of each command before the first round (default 1)
#   PAIRS         then korvala-scan, korvala-scan --jobs 0 and the floor alone, one run each,
#                 side by side, the order turned each time (default: 10 on wide and source, 30
#                 on deep)
#   RSS_RUNS      runs under /usr/bin/time -v per command for peak memory (default 2)
set -euo pipefail
shopt -s nullglob
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
out=${BENCH_OUT:-$trees/results}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
rounds=${ROUNDS:-7}
warmup=${WARMUP:-1}
rss_runs=${RSS_RUNS:-2}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source deep)

for tool in hyperfine du find ncdu gdu g++ python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "compare.sh: '$tool' is missing" >&2; exit 1; }
done
have_scan=1
if [[ ! -x $scan ]]; then
    have_scan=0
    echo "compare.sh: no korvala-scan at $scan: timing the floor and the peers only" >&2
fi

# The floor is compiled here, so that the script needs no build tree of its own.
mkdir -p "$out"
floor=$out/korvala-floor
if [[ ! -x $floor || $here/floor/floor_walk.cpp -nt $floor ]]; then
    g++ -O2 -std=c++20 -Wall -Wextra -o "$floor" "$here/floor/floor_walk.cpp"
fi

"$here/make_trees.sh" "${kinds[@]}"

echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'),"\
     "Linux $(uname -r), $(df --output=fstype "$trees" | tail -n 1) at $trees"
echo "gdu is multithreaded: plain gdu may use all $(nproc) cores; 'gdu -m 1' is held to one."
echo "'korvala-scan --jobs 0' walks on $(nproc) threads; everything else here runs on one thread."

# Checks that korvala-scan reports exactly what the floor counts and the tree maker made:
# folders, files and file bytes in its result lines, and the ordinal and total size in its
# last progress line; with one thread and with all.
check_figures() {
    local kind=$1 root=$2
    local floor_line manifest result last jobs
    floor_line=$("$floor" "$root")
    manifest=$(cat "$root.manifest")
    for jobs in 1 0; do
        result=$("$scan" --jobs "$jobs" "$root")
        last=$("$scan" --jobs "$jobs" --progress "$root" 2>&1 >/dev/null | tail -n 1)
        echo "   --jobs $jobs:"
        python3 "$here/summarize.py" check "$kind" "$floor_line" "$manifest" "$result" "$last"
    done
}

for kind in "${kinds[@]}"; do
    root=$trees/$kind
    echo
    echo "== $kind: $root"
    names=() commands=()
    add() { names+=("$1"); commands+=("$2"); }
    if ((have_scan)); then
        check_figures "$kind" "$root"
        add "korvala-scan" "$scan --jobs 1 $root"
    fi
    # The floor runs next to korvala-scan in every round, for the ratio taken within rounds.
    add "floor" "$floor $root"
    if ((have_scan)); then
        add "korvala-scan --progress" "$scan --jobs 1 --progress $root"
        add "korvala-scan --jobs 0" "$scan --jobs 0 $root"
        add "korvala-scan --jobs 0 --progress" "$scan --jobs 0 --progress $root"
    fi
    add "du -sbl" "du -sbl $root"
    add "find -printf" "find $root -printf '%s\n'"
    add "ncdu -0 -o /dev/null" "ncdu -0 -o /dev/null $root"
    add "gdu -n -p" "gdu -n -p $root"
    add "gdu -n -p -m 1" "gdu -n -p -m 1 $root"

    # Each round runs every command in turn (hyperfine's own order) and starts one command
    # further on than the round before, so that no tool always follows the same one. The cache
    # is warm after the first round's warm-up runs.
    n=${#commands[@]}
    case $kind in
        wide) runs=${RUNS:-1} ;;
        source) runs=${RUNS:-2} ;;
        deep) runs=${RUNS:-8} ;;
    esac
    rm -f "$out/$kind"-round*.json "$out/$kind-hyperfine-warnings.txt"
    for ((round = 0; round < rounds; round++)); do
        args=()
        for ((i = 0; i < n; i++)); do
            j=$(((i + round) % n))
            args+=(--command-name "${names[j]}" "${commands[j]}")
        done
        # stdout and stderr of every command go to /dev/null (hyperfine's default output).
        ((round == 0)) && w=$warmup || w=0
        hyperfine -N --style basic --warmup "$w" --runs "$runs" \
            --export-json "$out/$kind-round$round.json" "${args[@]}" \
            >/dev/null 2>>"$out/$kind-hyperfine-warnings.txt"
        echo "   round $((round + 1))/$rounds done"
    done

    # On a machine shared with other work, speed drifts over seconds to minutes; a run of
    # korvala-scan right next to one of the floor sees the same conditions, so the ratio of
    # each such pair is the steadiest figure for the goals.
    rm -f "$out/$kind"-pair*.json
    if ((have_scan)); then
        case $kind in
            deep) pairs=${PAIRS:-30} ;;
            *) pairs=${PAIRS:-10} ;;
        esac
        scan_cmd=(--command-name "korvala-scan" "$scan --jobs 1 $root")
        floor_cmd=(--command-name "floor" "$floor $root")
        jobs_cmd=(--command-name "korvala-scan --jobs 0" "$scan --jobs 0 $root")
        for ((p = 0; p < pairs; p++)); do
            case $((p % 3)) in
                0) pair=("${scan_cmd[@]}" "${floor_cmd[@]}" "${jobs_cmd[@]}") ;;
                1) pair=("${floor_cmd[@]}" "${jobs_cmd[@]}" "${scan_cmd[@]}") ;;
                2) pair=("${jobs_cmd[@]}" "${scan_cmd[@]}" "${floor_cmd[@]}") ;;
            esac
            hyperfine -N --style basic --runs 1 --export-json "$out/$kind-pair$p.json" \
                "${pair[@]}" >/dev/null 2>>"$out/$kind-hyperfine-warnings.txt"
        done
        echo "   $pairs pairs done"
    fi

    rss_file=$out/$kind-rss.txt
    : >"$rss_file"
    for ((i = 0; i < n; i++)); do
        for ((k = 0; k < rss_runs; k++)); do
            # The command is split on blanks like hyperfine -N does; only find's format is quoted.
            if [[ ${names[i]} == "find -printf" ]]; then
                cmd=(find "$root" -printf '%s\n')
            else
                read -r -a cmd <<<"${commands[i]}"
            fi
            /usr/bin/time -v -o "$out/time.txt" "${cmd[@]}" >/dev/null 2>&1
            kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
            printf '%s\t%s\n' "${names[i]}" "$kb" >>"$rss_file"
        done
    done

    python3 "$here/summarize.py" table "$kind" "$rss_file" "$out/$kind"-round*.json \
        --pairs "$out/$kind"-pair*.json |
        tee "$out/$kind-summary.md"
done
