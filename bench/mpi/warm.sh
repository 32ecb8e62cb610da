#!/usr/bin/env bash
# korvala-scan-mpi on the real benchmark trees with a warm cache, beside korvala-scan --jobs 0 on
# the same machine: the walk itself (first directory handed out to the totals reduced, from
# --verbose), the wall time with mpirun's start, and the largest resident set of any process and
# rank 0's (in a run of its own, as time(1) round each process adds to the wall time).
# Usage: warm.sh BUILD_DIRECTORY [PROCESSES [RUNS]]; the trees from bench/make_trees.sh. OPTIONS
# are given to both programs ("--export /tmp/x.json" for the breakdown's walk across the
# processes), TREES (default "wide source deep") and JOBS (default "1 2") pick the runs.
set -euo pipefail
build=$(cd "$1" && pwd)
processes=${2:-8}
runs=${3:-5}
trees=${BENCH_TREES:-/tmp/korvala-bench}
transport=${MPI_TRANSPORT---mca pml ob1 --mca btl self,vader}
# shellcheck disable=SC2206
# Every process may run on every processor of its socket, whatever their number: mpirun binds a
# job of one or two processes to a core each by default, and eight processes of one thread bound
# to a core each walked wide 10-40% slower than free (with no client to share the core, as in
# run.sh, nothing is gained). `--bind-to none` would bind alike on this one-socket machine but
# takes 0.2 s longer to start 8 processes.
mpirun=(mpirun -q --oversubscribe --allow-run-as-root --bind-to socket $transport -n "$processes")
# shellcheck disable=SC2206
extra=(${OPTIONS:-})
out=$(mktemp)
trap 'rm -f "$out"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wall() {  # COMMAND...: seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>>"$out"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

echo "$processes processes, $(nproc) processors; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for tree in ${TREES:-wide source deep}; do
    root=$trees/$tree
    "$build/cli/korvala-scan" --jobs 0 "$root" >/dev/null  # warm
    one=$(for _ in $(seq "$runs"); do
        wall "$build/cli/korvala-scan" --jobs 0 "${extra[@]}" "$root"
    done | median)
    for jobs in ${JOBS:-1 2}; do
        : >"$out"
        # The wall times without a wrapper round each process: starting one is not the program's.
        whole=$(for _ in $(seq "$runs"); do
            wall "${mpirun[@]}" "$build/cli/mpi/korvala-scan-mpi" --verbose --jobs "$jobs" \
                "${extra[@]}" "$root"
        done | median)
        walk=$(grep -o 'walk [0-9.]* s' "$out" | awk '{ print $2 }' | median)
        # The memory in a run of its own, each process under time(1), one file each so that their
        # lines cannot mix on mpirun's standard error.
        rss_dir=$(mktemp -d)
        "${mpirun[@]}" sh -c 'exec /usr/bin/time -o "$0/$OMPI_COMM_WORLD_RANK" -f "%M" "$@"' \
            "$rss_dir" "$build/cli/mpi/korvala-scan-mpi" --jobs "$jobs" "${extra[@]}" "$root" \
            >/dev/null
        rss=$(cat "$rss_dir"/* | sort -n | tail -n 1)
        rss0=$(cat "$rss_dir/0")
        rm -rf "$rss_dir"
        printf '%-6s korvala-scan --jobs 0 %.3f s; -n %s --jobs %s: walk %.3f s (%.2fx), ' \
            "$tree" "$one" "$processes" "$jobs" "$walk" "$(echo "$walk / $one" | bc -l)"
        printf 'wall %.3f s (%.2fx), largest process %.1f MB, rank 0 %.1f MB\n' "$whole" \
            "$(echo "$whole / $one" | bc -l)" "$(echo "$rss / 1024" | bc -l)" \
            "$(echo "$rss0 / 1024" | bc -l)"
    done
done
