#!/usr/bin/env bash
# Makes the benchmark trees under BENCH_TREES (default /tmp/korvala-bench), outside the
# repository: wide (1,000 directories of 1,000 files), source (300,000 counted entries of mixed
# depth and sizes) and deep (a chain of 5,000 directories), and when named wide2 (the wide tree
# twice over) and first-heavy (the directory listed first holds 95% of a million entries). A
# tree that is already complete is kept, so running this again costs nothing.
#
#   bench/make_trees.sh [wide|source|deep|wide2|first-heavy ...]     (the first three when none
#                                                                    is named)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
trees=${BENCH_TREES:-/tmp/korvala-bench}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source deep)

mkdir -p "$trees"
for kind in "${kinds[@]}"; do
    case $kind in
        wide | source | deep | wide2 | first-heavy) ;;
        *) echo "make_trees.sh: unknown tree '$kind' (wide, source, deep, wide2 or first-heavy)" >&2
           exit 2 ;;
    esac
    python3 "$here/tree_maker.py" "$kind" "$trees/$kind"
done
