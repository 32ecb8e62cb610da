#!/usr/bin/env bash
# The floor must count exactly as korvala-scan does, or the comparison's exactness check means
# nothing: dot names skipped (and never entered), symbolic links counted with their own size and
# never followed, hard links counted each time, every other kind of entry a file.
#
#   floor_test.sh PATH/TO/korvala-floor
set -euo pipefail
floor=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

mkdir -p "$dir/tree/sub/deeper" "$dir/tree/empty" "$dir/tree/.cache/inner"
printf '0123456789' >"$dir/tree/ten"                 # 10
: >"$dir/tree/sub/zero"                               # 0
printf 'abc' >"$dir/tree/a.b"                         # 3: only the first character counts
printf 'hidden' >"$dir/tree/.profile"                 # not counted
printf 'xxxxxxxx' >"$dir/tree/.cache/inner/blob"      # inside a dot directory: not counted
truncate -s 3000000000 "$dir/tree/sub/deeper/sparse"  # 3000000000, wider than 32 bits
ln "$dir/tree/ten" "$dir/tree/sub/hardlink"           # 10 again
ln -s ../empty "$dir/tree/sub/to-dir"                 # 8, the target's length; not followed
ln -s missing "$dir/tree/broken"                      # 7
mkfifo "$dir/tree/sub/pipe"                           # 0

expected_files=8
expected_bytes=$((10 + 0 + 3 + 3000000000 + 10 + 8 + 7 + 0))
read -r _ folders _ files _ bytes _ total < <("$floor" "$dir/tree")
dir_sizes=0
for size in $(stat -c %s "$dir/tree/sub" "$dir/tree/sub/deeper" "$dir/tree/empty"); do
    dir_sizes=$((dir_sizes + size))
done

status=0
check() {
    if [[ $2 != "$3" ]]; then
        echo "FAIL: $1 is $2, expected $3" >&2
        status=1
    fi
}
check folders "$folders" 3
check files "$files" "$expected_files"
check file_bytes "$bytes" "$expected_bytes"
check total_size "$total" $((expected_bytes + dir_sizes))

# A root that holds nothing counted.
mkdir "$dir/bare" && : >"$dir/bare/.only"
check "the bare root's figures" "$("$floor" "$dir/bare")" \
    "folders 0 files 0 file_bytes 0 total_size 0"

# Deeper than the descriptor limit the floor cannot go: it says so instead of counting short.
mkdir -p "$dir/chain" && (cd "$dir/chain" && for _ in $(seq 40); do mkdir d && cd d; done)
if (ulimit -n 24 && "$floor" "$dir/chain") >/dev/null 2>&1; then
    echo "FAIL: a chain deeper than the descriptor limit passed for a complete walk" >&2
    status=1
fi
exit $status
