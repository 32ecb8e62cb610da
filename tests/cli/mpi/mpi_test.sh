#!/usr/bin/env bash
# korvala-scan-mpi under a real mpirun against korvala-scan's one-thread walk on the same tree: the
# same standard output, standard error (the program's name aside) and exit status, for 1, 2, 4 and
# 8 processes, with one thread each and with three.
# Usage: mpi_test.sh GROUP KORVALA_SCAN KORVALA_SCAN_MPI HOSTILE_CALLS_SO, GROUP one of fixtures,
# hostile, errors, cluster.
set -uo pipefail
group=$1 scan=$2 scan_mpi=$3 hostile=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d /tmp/korvala-mpi-test.XXXXXX)
chmod 755 "$work"
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 777 "$work/home"
failures=0

# Shared memory between the processes of this one machine: Open MPI's probing for networks
# would add a fifth of a second to every run.
transport=(--mca pml ob1 --mca btl self,vader)
mpirun=(mpirun -q --oversubscribe --allow-run-as-root "${transport[@]}")
# Root ignores file modes: the trees with modes are walked as nobody.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The build may lie where nobody cannot reach it (a clone in root's home): nobody runs
    # copies, from a current directory it can reach.
    mkdir -m 755 "$work/programs"
    cp "$scan" "$scan_mpi" "$hostile" "$work/programs/"
    chmod -R a+rX "$work/programs"
    scan=$work/programs/$(basename "$scan") scan_mpi=$work/programs/$(basename "$scan_mpi")
    hostile=$work/programs/$(basename "$hostile")
    cd "$work" || exit 1
fi
# Open MPI keeps its session files under TMPDIR and HOME.
export HOME="$work/home" TMPDIR="$work/home" OMPI_MCA_rmaps_base_oversubscribe=1

options=()  # of both programs, in expect_same

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tree() {  # KIND: makes the tree and prints its path
    python3 "$here/make_tree.py" "$1" "$work/$1" && echo "$work/$1"
}

# The processes:threads of a job, every one against the one-thread walk. A job whose rank 0 exits
# non-zero takes mpirun a second longer to end, so the error cases run on fewer.
every=(1:1 1:3 2:1 2:3 4:1 4:3 8:1 8:3)
some=(1:1 2:3 4:1 8:3)
shapes=("${every[@]}")

# expect_same NAME DIRECTORY [COMMAND PREFIX...]: each shape of job against korvala-scan
# --jobs 1, both run under the prefix.
expect_same() {
    local name=$1 dir=$2
    shift 2
    local want_status got_status
    "$@" env LD_PRELOAD="$hostile" "$scan" --jobs 1 "${options[@]}" "$dir" >"$work/want.out" \
        2>"$work/want.err"
    want_status=$?
    local shape
    for shape in "${shapes[@]}"; do
        local processes=${shape%:*} jobs=${shape#*:}
        "$@" timeout 120 "${mpirun[@]}" -n "$processes" -x LD_PRELOAD="$hostile" \
            "$scan_mpi" "${options[@]}" --jobs "$jobs" "$dir" >"$work/got.out" 2>"$work/got.err"
        got_status=$?
        sed -i 's/^korvala-scan-mpi: /korvala-scan: /' "$work/got.err"
        local case="$name, $processes processes of $jobs threads"
        [ "$got_status" -eq "$want_status" ] ||
            fail "$case: exit status $got_status, not $want_status"
        cmp -s "$work/want.out" "$work/got.out" ||
            fail "$case: standard output differs: $(diff "$work/want.out" "$work/got.out")"
        cmp -s "$work/want.err" "$work/got.err" ||
            fail "$case: standard error differs: $(diff "$work/want.err" "$work/got.err")"
    done
}

# The last progress line is the one-thread walk's last, whatever the count of processes.
expect_same_last_progress() {
    local dir=$1
    "$scan" --jobs 1 --progress "$dir" 2>&1 >/dev/null | tail -n 1 >"$work/want.last"
    for processes in 1 4; do
        "${mpirun[@]}" -n "$processes" "$scan_mpi" --progress "$dir" 2>"$work/got.progress" \
            >/dev/null
        tail -n 1 "$work/got.progress" >"$work/got.last"
        cmp -s "$work/want.last" "$work/got.last" ||
            fail "progress with $processes processes ends in '$(cat "$work/got.last")'"
    done
}

# expect_same_breakdown NAME DIRECTORY: with the breakdown's options under each counting rule,
# the same lines, status and export file as korvala-scan's one-thread walk, for jobs of 1, 4 and
# 8 processes, walked across the processes (--verbose says so), not by rank 0 alone.
expect_same_breakdown() {
    local name=$1 dir=$2 shape rule
    for rule in "--all --disk-usage" "" "-x --disk-usage"; do
        local breakdown=($rule --top 5 --depth 2)
        SOURCE_DATE_EPOCH=1 "$scan" --jobs 1 "${breakdown[@]}" -o "$work/want.json" "$dir" \
            >"$work/want.out" 2>"$work/want.err"
        local want_status=$?
        for shape in 1:1 4:1 8:3; do
            local processes=${shape%:*} jobs=${shape#*:}
            rm -f "$work/got.json"
            timeout 120 "${mpirun[@]}" -n "$processes" -x SOURCE_DATE_EPOCH=1 "$scan_mpi" \
                --verbose "${breakdown[@]}" --jobs "$jobs" -o "$work/got.json" "$dir" \
                >"$work/got.out" 2>"$work/got.err"
            local got_status=$?
            local case="$name, the breakdown ${rule:-by default} on $processes processes of $jobs threads"
            [ "$got_status" -eq "$want_status" ] ||
                fail "$case: exit status $got_status, not $want_status: $(cat "$work/got.err")"
            cmp -s "$work/want.out" "$work/got.out" ||
                fail "$case: standard output differs: $(diff "$work/want.out" "$work/got.out")"
            cmp -s "$work/want.json" "$work/got.json" || fail "$case: the export differs"
            grep -q "; walk [0-9.]* s across the processes for the breakdown," "$work/got.err" ||
                fail "$case: not walked across the processes: $(cat "$work/got.err")"
        done
    done
}

# expect_alone NAME DIRECTORY OPTIONS...: what only rank 0 walking alone can give (the export
# inside the tree, left out by its identity; the export on standard output; keeping going) is
# korvala-scan's, and --verbose says rank 0 walked alone. FILE in OPTIONS is replaced by the
# export's path, want.json or got.json.
expect_alone() {
    local name=$1 dir=$2
    shift 2
    local want=("${@//FILE/$dir/want.json}") got=("${@//FILE/$dir/got.json}")
    rm -f "$dir/want.json" "$dir/got.json"
    SOURCE_DATE_EPOCH=1 "$scan" --jobs 1 "${want[@]}" "$dir" >"$work/want.out" 2>"$work/want.err"
    local want_status=$?
    # Out of the tree before the other walk, which would count it.
    rm -f "$work/alone.json"
    [ ! -e "$dir/want.json" ] || mv "$dir/want.json" "$work/alone.json"
    timeout 120 "${mpirun[@]}" -n 4 -x SOURCE_DATE_EPOCH=1 "$scan_mpi" --verbose "${got[@]}" \
        "$dir" >"$work/got.out" 2>"$work/got.err"
    local got_status=$? case="$name, on 4 processes"
    [ "$got_status" -eq "$want_status" ] ||
        fail "$case: exit status $got_status, not $want_status: $(cat "$work/got.err")"
    sed "s|$dir/want.json|FILE|g" "$work/want.out" >"$work/want.cmp"
    sed "s|$dir/got.json|FILE|g" "$work/got.out" >"$work/got.cmp"
    cmp -s "$work/want.cmp" "$work/got.cmp" ||
        fail "$case: standard output differs: $(diff "$work/want.cmp" "$work/got.cmp")"
    if [ -e "$work/alone.json" ]; then
        cmp -s "$work/alone.json" "$dir/got.json" || fail "$case: the export differs"
    fi
    grep -q "; walk [0-9.]* s, by process 0 alone for the breakdown" "$work/got.err" ||
        fail "$case: not walked by rank 0 alone: $(cat "$work/got.err")"
    rm -f "$dir/want.json" "$dir/got.json"
}

# links_tree: directories whose files are hard links of files in other directories, some of them
# walked by other processes, so that only the one order tells a file's first link; links inside
# one directory, a link to the same few files in every one of the many siblings, links to files
# outside the root and from a name beginning with ".".
links_tree() {
    local root=$work/links i j
    mkdir -p "$root" "$work/outside"
    head -c 9000 /dev/urandom >"$work/outside/kept"
    for i in $(seq 1 24); do
        mkdir -p "$root/d$i/sub"
        for j in $(seq 1 12); do
            head -c $((i * 700 + j)) /dev/zero >"$root/d$i/f$j"
        done
        ln "$root/d$i/f2" "$root/d$i/f2-again"
    done
    for i in $(seq 1 24); do
        for j in 1 5 9; do
            ln "$root/d$i/f$j" "$root/d$(((i * 7) % 24 + 1))/sub/l$i-$j"
            ln "$root/d$i/f$j" "$root/d$(((i * 11) % 24 + 1))/l$i-$j"
        done
        ln "$root/d1/f3" "$root/d$i/sub/every-3"
        ln "$root/d2/f4" "$root/d$i/every-4"
        ln "$work/outside/kept" "$root/d$i/sub/from-outside"
    done
    mkdir "$root/.hidden"
    ln "$root/d5/f6" "$root/.hidden/f6"
    echo "$root"
}

# expect_same_counting NAME DIRECTORY: under each counting rule alone, the same lines, status
# and last progress line as korvala-scan's one-thread walk, for jobs of 1, 2, 4 and 8 processes
# with and without threads, walked across the processes as the plain scan is (--verbose says so,
# and not that rank 0 walked again alone); and under --all --disk-usage that line's size is du's
# for the tree less the root's own bytes.
expect_same_counting() {
    local name=$1 dir=$2 rule shape
    for rule in "--all --disk-usage" "--disk-usage" "-x --disk-usage" "--all" "-x"; do
        # shellcheck disable=SC2086
        "$scan" --jobs 1 --progress $rule "$dir" >"$work/want.out" 2>"$work/want.err"
        local want_status=$?
        tail -n 1 "$work/want.err" >"$work/want.last"
        for shape in 1:1 1:2 2:2 4:1 4:2 8:1 8:2; do
            local processes=${shape%:*} jobs=${shape#*:}
            # shellcheck disable=SC2086
            timeout 120 "${mpirun[@]}" -n "$processes" "$scan_mpi" --verbose --progress $rule \
                --jobs "$jobs" "$dir" >"$work/got.out" 2>"$work/got.err"
            local got_status=$?
            local case="$name, $rule on $processes processes of $jobs threads"
            [ "$got_status" -eq "$want_status" ] ||
                fail "$case: exit status $got_status, not $want_status: $(cat "$work/got.err")"
            cmp -s "$work/want.out" "$work/got.out" ||
                fail "$case: standard output differs: $(diff "$work/want.out" "$work/got.out")"
            grep -v '^korvala-scan-mpi: ' "$work/got.err" | tail -n 1 >"$work/got.last"
            cmp -s "$work/want.last" "$work/got.last" ||
                fail "$case: progress ends in '$(cat "$work/got.last")', not '$(cat "$work/want.last")'"
            grep -q "; walk [0-9.]* s, from the first directory handed out" "$work/got.err" ||
                fail "$case: not walked across the processes: $(cat "$work/got.err")"
        done
        if [ "$rule" = "--all --disk-usage" ]; then
            local du_bytes root_bytes
            du_bytes=$(du -s -B1 "$dir/" | cut -f1)
            root_bytes=$(($(stat -c %b "$dir") * $(stat -c %B "$dir")))
            [ "$(sed 's/.*Size: //' "$work/want.last")" = "$((du_bytes - root_bytes))" ] ||
                fail "$name: du -s -B1 gives $du_bytes less $root_bytes, not $(cat "$work/want.last")"
        fi
    done
}

# The figures come from the walk across the processes, not from rank 0 walking again alone
# after a failure, which would print the same: --verbose says which.
expect_walked_across() {
    local dir=$1 processes jobs
    for processes in 2 8; do
        for jobs in 1 3; do
            "${mpirun[@]}" -n "$processes" -x LD_PRELOAD="$hostile" "$scan_mpi" --verbose \
                "${options[@]}" --jobs "$jobs" "$dir" >/dev/null 2>"$work/verbose.err"
            local threads="$jobs threads"
            [ "$jobs" != 1 ] || threads="1 thread"
            grep -q "^korvala-scan-mpi: $processes processes of $threads; walk [0-9.]* s," \
                "$work/verbose.err" ||
                fail "$processes processes of $jobs threads: $(cat "$work/verbose.err")"
        done
    done
}

# die_in_walk MPIRUN...: the job, into got.out and got.err, with its status. A process given no
# work by the others never meets the directory it is to die in: then the job runs again, a few
# times at most.
die_in_walk() {
    local attempt status
    for attempt in 1 2 3 4 5; do
        # An attempt that walked whole wrote its export: the next one must not find it.
        rm -f "$work/die.json"
        timeout 120 "$@" >"$work/got.out" 2>"$work/got.err"
        status=$?
        [ "$status" -eq 0 ] || break
    done
    return "$status"
}

case $group in
fixtures)
    expect_same "an empty root" "$(tree empty)"
    expect_same "the fixture" "$(tree fixture)"
    # Named by the path given, links and all, on every process.
    ln -s fixture "$work/link"
    expect_same "a root given through a link" "$work/link"
    # mpirun sets every process's PWD to the physical directory, so a relative root is named from
    # there: through a link below it, not through one the shell entered.
    cd "$work" && expect_same "a relative root through a link" link/.
    expect_same "a wide tree" "$(tree wide)"
    expect_same_breakdown "the fixture" "$work/fixture"
    expect_same_breakdown "a wide tree" "$work/wide"
    expect_same_breakdown "hard links across directories" "$(links_tree)"
    expect_same_counting "hard links across directories" "$work/links"
    expect_same_counting "the fixture" "$work/fixture"
    expect_same_counting "a wide tree" "$work/wide"
    expect_alone "the export inside the tree" "$work/links" --disk-usage -o FILE --top 3
    expect_alone "the export on standard output" "$work/links" -o - --depth 1
    expect_alone "keeping going" "$work/links" --keep-going --all --top 3
    expect_same_last_progress "$work/wide"
    expect_walked_across "$work/wide"
    ;;
hostile)
    expect_same "a deep chain beside a huge directory" "$(tree chain)"
    shapes=("${some[@]}")
    expect_same "sums past 2^63 across processes" "$(tree overflow)"
    shapes=("${every[@]}")
    expect_same "one file of 2^62 bytes" "$(tree almost)"
    # Allocated bytes: the same sums past 2^63, and a file of 2^62 bytes linked from directories
    # that other processes walk counted once, within range, by the walk across the processes.
    options=(--disk-usage)
    shapes=("${some[@]}")
    expect_same "sums past 2^63 across processes, allocated" "$work/overflow"
    shapes=("${every[@]}")
    expect_same "a file of 2^62 bytes by three links" "$(tree huge-links)"
    expect_walked_across "$work/huge-links"
    options=()
    expect_same "the sizes of three links of 2^62 bytes" "$work/huge-links"
    expect_same "a directory that cannot be listed" "$(tree unlistable)" "${as_user[@]}"
    # A bind mount of the root inside itself, in a mount namespace of the test's own; as root
    # also a proc file system, which is counted and not entered.
    loops=$(tree loops)
    namespace=(unshare -m) proc='mount -t proc proc "$0/b/proc" &&'
    [ "$(id -u)" -eq 0 ] || namespace=(unshare -rm) proc=
    if "${namespace[@]}" mount --bind "$loops" "$loops/a/loop" 2>/dev/null; then
        expect_same "a loop through a bind mount" "$loops" \
            "${namespace[@]}" sh -c "$proc"' mount --bind "$0" "$0/a/loop" && exec "$@"' "$loops"
    else
        echo "SKIP: a loop through a bind mount: no mount namespace here" >&2
    fi
    ;;
errors)
    shapes=("${some[@]}")
    expect_same "a root that does not exist" "$work/missing"
    expect_same "a root that is a file" "$here/mpi_test.sh"
    expect_same "the empty path as the root" ""
    expect_same "a directory that cannot be entered" "$(tree unreadable)" "${as_user[@]}"
    # Keeping going: the same names, in the same order, the same results and status 1.
    options=(--keep-going)
    expect_same "directories that cannot be entered, keeping going" "$work/unreadable" \
        "${as_user[@]}"
    # A counting rule alone is walked across as without it, and again by rank 0 alone.
    options=(--keep-going --all --disk-usage)
    expect_same "directories that cannot be entered, keeping going, allocated" \
        "$work/unreadable" "${as_user[@]}"
    options=()
    # An unknown option: the usage and status 2, once.
    "${mpirun[@]}" -n 4 "$scan_mpi" --bogus "$work" >"$work/got.out" 2>"$work/got.err"
    status=$?
    [ "$status" -eq 2 ] || fail "an unknown option: exit status $status"
    [ "$(grep -c "^korvala-scan-mpi: unknown option '--bogus'$" "$work/got.err")" -eq 1 ] ||
        fail "an unknown option: $(cat "$work/got.err")"
    # A process killed in the middle of the walk ends the job: no results, a message, a status.
    # Without -q: mpirun names the process that ended.
    die=$(tree die)
    for processes_rank in 2:1 4:0 8:5; do
        processes=${processes_rank%:*} rank=${processes_rank#*:}
        die_in_walk mpirun --oversubscribe --allow-run-as-root "${transport[@]}" -n "$processes" \
            -x LD_PRELOAD="$hostile" -x KORVALA_TEST_DIE_RANK="$rank" "$scan_mpi" "$die"
        status=$?
        case="rank $rank of $processes killed"
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case: exit status $status"
        [ ! -s "$work/got.out" ] || fail "$case: results printed: $(cat "$work/got.out")"
        [ -s "$work/got.err" ] || fail "$case: no message"
    done
    # The same under --disk-usage, the links of a file met by several processes routed to the
    # one that owns it.
    for i in $(seq 0 29); do
        ln "$die/d0/s0/f0" "$die/d$i/s1/link-$i"
    done
    for processes_rank in 4:1 8:3; do
        processes=${processes_rank%:*} rank=${processes_rank#*:}
        die_in_walk mpirun --oversubscribe --allow-run-as-root "${transport[@]}" -n "$processes" \
            -x LD_PRELOAD="$hostile" -x KORVALA_TEST_DIE_RANK="$rank" "$scan_mpi" --disk-usage \
            "$die"
        status=$?
        case="rank $rank of $processes killed under --disk-usage"
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case: exit status $status"
        [ ! -s "$work/got.out" ] || fail "$case: results printed: $(cat "$work/got.out")"
        [ -s "$work/got.err" ] || fail "$case: no message"
    done
    # The same while the breakdown walks across the processes: no export left in FILE's place.
    for processes_rank in 4:2 8:0; do
        processes=${processes_rank%:*} rank=${processes_rank#*:}
        die_in_walk mpirun --oversubscribe --allow-run-as-root "${transport[@]}" -n "$processes" \
            -x LD_PRELOAD="$hostile" -x KORVALA_TEST_DIE_RANK="$rank" "$scan_mpi" \
            -o "$work/die.json" --top 3 "$die"
        status=$?
        case="rank $rank of $processes killed in the breakdown's walk"
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case: exit status $status"
        [ ! -s "$work/got.out" ] || fail "$case: results printed: $(cat "$work/got.out")"
        [ -s "$work/got.err" ] || fail "$case: no message"
        [ ! -e "$work/die.json" ] || fail "$case: an export was left in place"
    done
    ;;
cluster)
    # Every process checks that it sees rank 0's root, in a mount namespace of the test's own
    # for the process that sees another tree there: an empty directory mounted over the root,
    # or over the directory that holds it, so that the root is missing. As root only: a process
    # in a user namespace of its own never joins the job.
    mkdir -p "$work/shared" "$work/empty"
    shared=$(python3 "$here/make_tree.py" wide "$work/shared/wide" && echo "$work/shared/wide")
    namespace=(unshare -m)
    [ "$(id -u)" -eq 0 ] || namespace=(false)
    # other-root.sh RANK OVER COMMAND...: process RANK sees an empty directory mounted over OVER.
    cat >"$work/other-root.sh" <<'SCRIPT'
rank=$1 over=$2
shift 2
if [ "$OMPI_COMM_WORLD_RANK" = "$rank" ]; then
    exec $NAMESPACE sh -c 'mount --bind "$0" "$1" && shift && exec "$@"' "$EMPTY" "$over" "$@"
fi
exec "$@"
SCRIPT
    if "${namespace[@]}" mount --bind "$work/empty" "$shared" 2>/dev/null; then
        for case in "2 $shared" "1 $work/shared"; do
            rank=${case%% *} over=${case#* }
            timeout 120 "${mpirun[@]}" -n 4 -x NAMESPACE="${namespace[*]}" -x EMPTY="$work/empty" \
                sh "$work/other-root.sh" "$rank" "$over" "$scan_mpi" "$shared" \
                >"$work/got.out" 2>"$work/got.err"
            status=$?
            if [ "$rank" = 2 ]; then
                want="^korvala-scan-mpi: process 2 sees another tree at $shared: a directory of inode [0-9]* holding 0 names, where process 0 sees a directory of inode [0-9]* holding 30 names\.\$"
            else
                want="^korvala-scan-mpi: process 1 does not see the tree: $shared: File not found\.\$"
            fi
            [ "$status" -eq 1 ] || fail "process $rank sees another root: exit status $status"
            [ ! -s "$work/got.out" ] || fail "process $rank sees another root: $(cat "$work/got.out")"
            [ "$(wc -l <"$work/got.err")" -eq 1 ] && grep -q "$want" "$work/got.err" ||
                fail "process $rank sees another root: $(cat "$work/got.err")"
        done
    else
        echo "SKIP: a process that sees another root: needs root and mount namespaces" >&2
    fi

    # Rank 0 killed in the middle of the walk, under -q: the lowest rank left says so.
    die=$(tree die)
    for processes in 2 4 8; do
        die_in_walk "${mpirun[@]}" -n "$processes" -x LD_PRELOAD="$hostile" \
            -x KORVALA_TEST_DIE_RANK=0 "$scan_mpi" "$die"
        status=$?
        case="rank 0 of $processes killed"
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case: exit status $status"
        [ ! -s "$work/got.out" ] || fail "$case: results printed: $(cat "$work/got.out")"
        [ "$(cat "$work/got.err")" = "korvala-scan-mpi: process 0 ended; no results." ] ||
            fail "$case: $(cat "$work/got.err")"
    done

    # The threads a process: its processors shared among the job's processes that may run on
    # them, as each process's affinity under the same binding gives them; --jobs overrides.
    wide=$(tree wide)
    expect_threads() {  # WANTED_OR_EMPTY COMMAND_PREFIX... -- MPIRUN_OPTIONS...
        local want=$1 prefix=() options
        shift
        while [ "$1" != -- ]; do prefix+=("$1") && shift; done
        shift
        options=("$@")
        if [ -z "$want" ]; then
            # Each process writes its affinity to a file of its own: mpirun passes on what its
            # processes print in pieces, which under load may come interleaved.
            rm -rf "$work/affinity" && mkdir "$work/affinity"
            "${prefix[@]}" "${mpirun[@]}" "${options[@]}" python3 -c '
import os, sys
with open(os.path.join(sys.argv[1], os.environ["OMPI_COMM_WORLD_RANK"]), "w") as out:
    out.write(" ".join(map(str, os.sched_getaffinity(0))) + "\n")' "$work/affinity"
            want=$(cat "$work"/affinity/* | python3 -c '
import sys
from fractions import Fraction
sets = [set(map(int, line.split())) for line in sys.stdin.read().splitlines()]
shares = [max(1, int(sum(Fraction(1, sum(c in t for t in sets)) for c in s))) for s in sets]
low, high = min(shares), max(shares)
print(f"{low} thread" if high == 1 else f"{low} threads" if low == high else f"{low} to {high} threads")')
        fi
        "${prefix[@]}" "${mpirun[@]}" "${options[@]}" "$scan_mpi" --verbose "${jobs[@]}" "$wide" \
            >/dev/null 2>"$work/verbose.err"
        local processes="${options[*]}"
        processes=${processes##*-n }
        processes=${processes%% *}
        [ "$processes" = 1 ] && processes="1 process" || processes="$processes processes"
        grep -q "^korvala-scan-mpi: $processes of $want; walk" "$work/verbose.err" ||
            fail "${prefix[*]} mpirun ${options[*]} ${jobs[*]}: not $want: $(cat "$work/verbose.err")"
    }
    jobs=()
    expect_threads "1 thread" -- --bind-to core -n 2
    expect_threads "" -- --bind-to socket -n 4
    expect_threads "" -- --bind-to none -n 3
    expect_threads "$(nproc) threads" -- --bind-to none -n 1
    cpus=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:5])))')
    if [ "$(nproc)" -ge 5 ]; then
        expect_threads "2 threads" taskset -c "$cpus" -- --bind-to none -n 2
        expect_threads "5 threads" taskset -c "$cpus" -- --bind-to none -n 1
    fi
    jobs=(--jobs 3)
    expect_threads "3 threads" -- --bind-to core -n 2

    # --results: rank 0 writes the lines itself, and a write that fails is its error.
    "$scan" "$wide" >"$work/want.out"
    "${mpirun[@]}" -n 3 "$scan_mpi" --results "$work/results" "$wide" >"$work/got.out" 2>&1
    status=$?
    [ "$status" -eq 0 ] && [ ! -s "$work/got.out" ] && cmp -s "$work/want.out" "$work/results" ||
        fail "--results FILE: status $status, $(cat "$work/got.out" "$work/results")"
    "${mpirun[@]}" -n 3 "$scan_mpi" --results=/dev/full "$wide" >"$work/got.out" 2>"$work/got.err"
    status=$?
    [ "$status" -eq 1 ] && [ ! -s "$work/got.out" ] &&
        grep -qx "korvala-scan-mpi: /dev/full: .*" "$work/got.err" &&
        [ "$(wc -l <"$work/got.err")" -eq 1 ] ||
        fail "--results /dev/full: status $status, $(cat "$work/got.out" "$work/got.err")"
    ;;
*)
    echo "unknown group $group" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
