#!/usr/bin/env bash
# client.sh's clients end with their job: a normal end, and a job that mpirun aborts because a
# process died (killed with the script that started its client), leave no client running.
# Usage (as root, for the mount namespaces; skipped otherwise): client_test.sh PASSTHROUGH
set -uo pipefail
passthrough=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: needs root, /dev/fuse and mount namespaces" >&2
    exit 77
fi
work=$(mktemp -d /tmp/korvala-client-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source/a" "$work/client" "$work/home"
export HOME="$work/home" TMPDIR="$work/home"
mpirun=(mpirun -q --oversubscribe --allow-run-as-root --mca pml ob1 --mca btl self,vader)
failures=0

# The clients of this test, found by their source, which no other process names.
clients() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        { tr '\0' ' ' <"$cmdline"; } 2>/dev/null | grep -q "^$passthrough $work/source " &&
            echo "${cmdline//[^0-9]/}"
    done
}

# expect_no_clients CASE: none left once the job is over; the ones killed may take a moment.
expect_no_clients() {
    local left
    for _ in $(seq 100); do
        left=$(clients)
        [ -z "$left" ] && return
        sleep 0.05
    done
    echo "FAIL: $1: clients left running: $left" >&2
    failures=$((failures + 1))
    kill $left 2>/dev/null
}

client=("$here/client.sh" "$passthrough" "$work/source" 0 "$work/client")
"${mpirun[@]}" -n 3 "${client[@]}" ls "$work/client" >"$work/out" 2>&1
[ "$(grep -c '^a$' "$work/out")" -eq 3 ] || {
    echo "FAIL: the clients did not show the tree: $(cat "$work/out")" >&2
    failures=$((failures + 1))
}
expect_no_clients "a job that ended"
# Rank 1 is killed with the script that started its client; the others wait for the abort.
"${mpirun[@]}" -n 4 "${client[@]}" sh -c \
    'if [ "$OMPI_COMM_WORLD_RANK" = 1 ]; then kill -9 $PPID $$; fi; sleep 60' >/dev/null 2>&1
status=$?
[ "$status" -ne 0 ] || {
    echo "FAIL: the job with a killed process exited 0" >&2
    failures=$((failures + 1))
}
expect_no_clients "a job that mpirun aborted"
[ "$failures" -eq 0 ]
