#!/usr/bin/env bash
# One process of the benchmark with a cluster client of its own: in a mount namespace of its own
# (unshare -m), a fresh slow passthrough of SOURCE at MOUNTPOINT, the same path for every process,
# then the command, then the mount is gone with the namespace.
# The client ends with its job, however the job ends: it runs in the foreground (-f), a child of
# this script in its process group, which mpirun signals whole when it ends a job, and it asks for
# SIGTERM when this script is gone (slow_passthrough.cpp), even killed alone. A client that
# daemonized would leave its own session and outlive the job, in a namespace no one can reach.
# Usage: client.sh PASSTHROUGH SOURCE DELAY_US MOUNTPOINT COMMAND...
set -euo pipefail
if [ -z "${KORVALA_IN_CLIENT:-}" ]; then
    exec env KORVALA_IN_CLIENT=1 unshare -m --propagation private "$0" "$@"
fi
passthrough=$1 source=$2 delay=$3 mountpoint=$4
shift 4
"$passthrough" "$source" "$delay" "$mountpoint" -f -s -o ro &
client=$!
ended() {
    umount "$mountpoint" 2>/dev/null || kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
}
trap ended EXIT
until awk -v at="$mountpoint" '$2 == at && $3 ~ /^fuse/ { found = 1 } END { exit !found }' \
    /proc/self/mounts; do
    kill -0 "$client" 2>/dev/null || { echo "client.sh: the client did not start" >&2; exit 1; }
    sleep 0.005
done
status=0
"$@" || status=$?
exit "$status"
