#!/usr/bin/env bash
# One process of the benchmark with a cluster client of its own: in a mount namespace of its own
# (unshare -m), a fresh slow passthrough of SOURCE at MOUNTPOINT, the same path for every process,
# then the command, then the mount is gone with the namespace.
# Usage: client.sh PASSTHROUGH SOURCE DELAY_US MOUNTPOINT COMMAND...
set -euo pipefail
if [ -z "${KORVALA_IN_CLIENT:-}" ]; then
    exec env KORVALA_IN_CLIENT=1 unshare -m --propagation private "$0" "$@"
fi
passthrough=$1 source=$2 delay=$3 mountpoint=$4
shift 4
"$passthrough" "$source" "$delay" "$mountpoint" -s -o ro
status=0
"$@" || status=$?
fusermount3 -u "$mountpoint" 2>/dev/null || umount -l "$mountpoint"
exit "$status"
