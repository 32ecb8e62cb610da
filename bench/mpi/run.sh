#!/usr/bin/env bash
# The MPI benchmark: a model of a cluster file system's clients on this one machine. Each client
# is a slow passthrough (slow_passthrough.cpp: single-threaded, no readdirplus, DELAY_US in every
# status, directory open and listing request) of the model tree, mounted afresh for every run;
# korvala-scan walks through one client with 1 and 15 threads (and with 1 on one processor with
# its client), and korvala-scan-mpi with 1, 2, 4, 8 and 15 processes, each process through a
# client of its own at the same path (client.sh).
# Usage (as root, for the mount namespaces): run.sh BUILD_DIRECTORY [DELAY_US [RUNS]]; ONLY=mpi
# leaves out korvala-scan's three runs (about two minutes at 500 us); PROCESSES (default
# "1 2 4 8 15") picks the process counts and THREADS (default 1) the threads a process, a list for
# several; OPTIONS are given to both programs ("--export /tmp/korvala-bench-export.json" for the
# breakdown's walk across the processes).
set -euo pipefail
build=$(cd "$1" && pwd)
delay=${2:-500}
runs=${3:-1}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
model=/tmp/korvala-bench-model
mountpoint=/tmp/korvala-bench-client
passthrough=$build/bench/korvala-slow-passthrough
client=("$here/client.sh" "$passthrough" "$model" "$delay" "$mountpoint")
# One machine: shared memory between the processes (MPI_TRANSPORT= for Open MPI's own choice,
# which probes for networks and takes 0.2 s longer to start here).
transport=${MPI_TRANSPORT---mca pml ob1 --mca btl self,vader}
# shellcheck disable=SC2206
mpirun=(mpirun -q --oversubscribe --allow-run-as-root $transport)
# Where each process runs, and its client with it (client.sh starts the client inside the
# process's binding). A process of one thread is bound to a core of its own, as one process a core
# is started on a cluster, and its client shares that core, as a kernel client's work runs on the
# processor of the process that asks; a process of more threads may run on every processor of the
# socket, since its threads need processors of their own, as does every process when there are
# more processes than processors. BIND overrides both (`--bind-to none` binds alike on this
# one-socket machine but takes 0.2 s longer to start 8 processes).
binding() {  # PROCESSES THREADS
    if [ -n "${BIND:-}" ]; then
        echo "$BIND"
    elif [ "$2" = 1 ] && [ "$1" -le "$(nproc)" ]; then
        echo core
    else
        echo socket
    fi
}

# 50 directories of 20 directories of 50 files: 51,050 entries below the root, 51,051 with it.
if [ ! -f "$model/.made" ]; then
    rm -rf "$model"
    python3 - "$model" <<'PYTHON'
import os, sys
root = sys.argv[1]
for i in range(50):
    for j in range(20):
        d = f"{root}/d{i:02d}/s{j:02d}"
        os.makedirs(d)
        for k in range(50):
            with open(f"{d}/f{k:02d}", "wb") as f:
                f.write(b"x" * (k + 1))
open(f"{root}/.made", "w").close()
PYTHON
fi
mkdir -p "$mountpoint"
# shellcheck disable=SC2206
extra=(${OPTIONS:-})

seconds() {  # COMMAND...: its wall time, its output checked against the model's figures
    local start end
    start=$(date +%s.%N)
    "$@" >/tmp/korvala-bench-client.out 2>/tmp/korvala-bench-client.err
    end=$(date +%s.%N)
    grep -q '^1050 folders $' /tmp/korvala-bench-client.out ||
        { cat /tmp/korvala-bench-client.out /tmp/korvala-bench-client.err >&2; return 1; }
    echo "$end - $start" | bc
}

echo "delay ${delay} us a request, $(nproc) processors; load: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    for jobs in 1 15; do
        [ "${ONLY:-}" != mpi ] || break
        echo "korvala-scan --jobs $jobs, one client: $(seconds "${client[@]}" \
            "$build/cli/korvala-scan" --jobs "$jobs" "${extra[@]}" "$mountpoint") s"
    done
    if [ "${ONLY:-}" != mpi ]; then
        # One thread with its client on one processor, as each process of one thread runs below.
        echo "korvala-scan --jobs 1, one client, both on processor 0: $(seconds taskset -c 0 \
            "${client[@]}" "$build/cli/korvala-scan" --jobs 1 "${extra[@]}" "$mountpoint") s"
    fi
    for threads in ${THREADS:-1}; do
        for processes in ${PROCESSES:-1 2 4 8 15}; do
            bound=$(binding "$processes" "$threads")
            t=$(seconds "${mpirun[@]}" --bind-to "$bound" -n "$processes" "${client[@]}" \
                "$build/cli/mpi/korvala-scan-mpi" --jobs "$threads" --verbose "${extra[@]}" \
                "$mountpoint")
            walk=$(grep -o 'walk [0-9.]* s' /tmp/korvala-bench-client.err)
            spread=$(grep -o '[0-9]* to [0-9]* entries a process' /tmp/korvala-bench-client.err)
            echo "korvala-scan-mpi -n $processes --jobs $threads, a client each," \
                "bound to $bound: $t s ($walk; $spread)"
        done
    done
done
