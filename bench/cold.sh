#!/usr/bin/env bash
# Cold cache: korvala-scan with one thread and with all cores, the floor, the desktop program (when
# its benchmark is given), and du, ncdu and gdu where installed, on the
# wide and source trees in an ext4 image on a loop device, unmounted and mounted again before
# every run so that nothing of the tree is cached. The loop device reads its image with direct
# I/O, so the image's own pages in the host's cache do not stand in for the disk either: every
# run reads the tree's metadata from the device under the image. Needs root (losetup, mount).
#
#   bench/cold.sh [wide|source ...]        (both when none is named)
#
# Settings (environment): KORVALA_SCAN, BENCH_OUT as for compare.sh; KORVALA_GUI_BENCH the
# desktop program's benchmark (bench/gui/gui_bench.cpp, as bench/gui/run.sh builds it), to time the
# desktop program from Scan to results with all cores and with --jobs 1 too; COLD_DIR where the image
# lives (default /tmp/korvala-cold; made once, kept); ROUNDS (default 3), each running every
# command once, starting one further on; ROUNDS=0 only makes the image.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
scan=${KORVALA_SCAN:-$repo/build/cli/korvala-scan}
# The desktop program's benchmark (bench/gui/gui_bench.cpp), when it has been built.
gui=${KORVALA_GUI_BENCH:-}
cold=${COLD_DIR:-/tmp/korvala-cold}
out=${BENCH_OUT:-$cold/results}
rounds=${ROUNDS:-3}
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(wide source)

if [[ $(id -u) -ne 0 ]]; then
    echo "cold.sh: skipped: mounting an image needs root" >&2
    exit 0
fi
mkdir -p "$cold/mnt" "$out"
image=$cold/trees.img
mnt=$cold/mnt
floor=$out/korvala-floor
g++ -O2 -std=c++20 -Wall -Wextra -o "$floor" "$here/floor/floor_walk.cpp"

loop=$(losetup -j "$image" | cut -d: -f1 | head -n 1)
if [[ ! -f $cold/ready ]]; then
    # Sparse files take no data blocks, so the image holds only the trees' metadata.
    rm -f "$image"
    truncate -s 16G "$image"
    mkfs.ext4 -q -N 1600000 -E lazy_itable_init=0,lazy_journal_init=0 "$image"
    loop=$(losetup --direct-io=on -f --show "$image")
    mount "$loop" "$mnt"
    for kind in wide source; do
        python3 "$here/tree_maker.py" "$kind" "$mnt/$kind"
    done
    umount "$mnt"
    touch "$cold/ready"
fi
if ((rounds == 0)); then
    [[ -z $loop ]] || losetup -d "$loop"
    exit 0
fi
[[ -n $loop ]] || loop=$(losetup --direct-io=on -f --show "$image")
mountpoint -q "$mnt" && umount "$mnt"
remount="umount $mnt; mount -o ro,noatime $loop $mnt"
host=$(findmnt -n -o SOURCE -T "$cold")
echo "Image $image on $host ($(findmnt -n -o FSTYPE -T "$cold")), loop device $loop with direct I/O"
echo "Each run: unmount, mount, then the command; $rounds rounds."

# The desktop program, off screen, with all cores and with --jobs 1, the tree mounted afresh before
# each: its own time from the click on Scan to the results window, which leaves out the program's
# start (Qt and its files, from the host's cache), as a person's click does.
desktop_cold() {  # ROOT
    local round jobs seconds all=() one=()
    for ((round = 0; round < rounds; round++)); do
        for jobs in $( ((round % 2)) && echo 1 0 || echo 0 1); do
            sh -c "$remount" 2>/dev/null || mount -o ro,noatime "$loop" "$mnt"
            seconds=$(env QT_QPA_PLATFORM=offscreen "$gui" scan "$1" --jobs "$jobs" 2>/dev/null |
                awk '$1 == "scan_to_results_exposed_s" { print $2 }')
            if ((jobs == 0)); then all+=("$seconds"); else one+=("$seconds"); fi
        done
    done
    median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    awk -v a="$(median "${all[@]}")" -v o="$(median "${one[@]}")" -v ea="${all[*]}" -v eo="${one[*]}" 'BEGIN {
        printf "- desktop program, Scan to results, cold: all cores median %.3f s (each: %s), --jobs 1 median %.3f s (each: %s)\n", a, ea, o, eo
        printf "- desktop program on all cores at most 0.2x itself with --jobs 1, cold: %s (%.3f)\n", (a / o <= 0.2) ? "met" : "MISSED", a / o
    }'
}

for kind in "${kinds[@]}"; do
    sh -c "$remount" 2>/dev/null || mount -o ro,noatime "$loop" "$mnt"
    root=$mnt/$kind
    echo
    echo "== $kind (cold): $root"
    "$scan" "$root" | head -n 2 | tr '\n' ' '
    echo
    names=("floor" "korvala-scan" "korvala-scan --jobs 0")
    commands=("$floor $root" "$scan --jobs 1 $root" "$scan --jobs 0 $root")
    # The peers, where they are installed.
    for peer in "du -sbl" "ncdu -0 -o /dev/null" "gdu -n -p"; do
        if command -v "${peer%% *}" >/dev/null; then
            names+=("$peer")
            commands+=("$peer $root")
        fi
    done
    n=${#commands[@]}
    rm -f "$out/$kind"-cold*.json
    for ((round = 0; round < rounds; round++)); do
        args=()
        for ((i = 0; i < n; i++)); do
            j=$(((i + round) % n))
            args+=(--command-name "${names[j]}" "${commands[j]}")
        done
        hyperfine --style basic --runs 1 --prepare "$remount" \
            --export-json "$out/$kind-cold$round.json" "${args[@]}" >/dev/null 2>&1
        echo "   round $((round + 1))/$rounds done"
    done
    python3 "$here/summarize.py" cold "$kind" "$out/$kind"-cold*.json | tee "$out/$kind-cold.md"
    if [[ -n $gui ]]; then
        desktop_cold "$root" | tee -a "$out/$kind-cold.md"
    fi
done
umount "$mnt"
losetup -d "$loop"
