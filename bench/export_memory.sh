#!/usr/bin/env bash
# The export's peak memory against the size of the tree: korvala-scan --export on all cores, on
# the wide tree and on the wide tree twice over, in alternated rounds (so that a machine whose
# load drifts weighs on both alike), with the median, quartiles and largest peak of each and the
# ratios of the medians and of the largest.
#
#   bench/export_memory.sh            (ROUNDS, default 25; KORVALA_SCAN, BENCH_TREES as export.sh)
set -euo pipefail
export LC_ALL=C
export SOURCE_DATE_EPOCH=1700000000

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
trees=${BENCH_TREES:-/tmp/korvala-bench}
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
rounds=${ROUNDS:-25}

for tool in python3 /usr/bin/time "$scan"; do
    command -v "$tool" >/dev/null || { echo "export_memory.sh: '$tool' is missing" >&2; exit 1; }
done
"$here/make_trees.sh" wide wide2
file=$(mktemp "${TMPDIR:-/tmp}/korvala-export-memory.XXXXXX")
trap 'rm -f "$file" "$file".partial-*' EXIT

for _ in $(seq "$rounds"); do
    for kind in wide wide2; do
        echo "$kind $(/usr/bin/time -f %M "$scan" --jobs 0 --export "$file" "$trees/$kind" 2>&1 \
            >/dev/null | tail -n 1)"
    done
done | python3 -c '
import statistics, sys
peaks = {}
for line in sys.stdin:
    kind, kib = line.split()
    peaks.setdefault(kind, []).append(int(kib) / 1024)
for kind, values in peaks.items():
    q = statistics.quantiles(values, n=4)
    print(f"{kind}: median {statistics.median(values):.1f} MiB, quartiles {q[0]:.1f}-{q[2]:.1f},"
          f" largest {max(values):.1f} ({len(values)} runs)")
wide, wide2 = peaks["wide"], peaks["wide2"]
print(f"wide2 / wide: medians {statistics.median(wide2) / statistics.median(wide):.3f},"
      f" largest {max(wide2) / max(wide):.3f}")
'
