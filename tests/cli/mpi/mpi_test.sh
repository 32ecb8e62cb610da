#!/usr/bin/env bash
# korvala-scan-mpi under a real mpirun against korvala-scan's one-thread walk on the same tree: the
# same standard output, standard error (the program's name aside) and exit status, for 1, 2, 4 and
# 8 processes, with one thread each and with three.
# Usage: mpi_test.sh GROUP KORVALA_SCAN KORVALA_SCAN_MPI HOSTILE_CALLS_SO, GROUP one of fixtures,
# hostile, errors.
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

# The figures come from the walk across the processes, not from rank 0 walking again alone
# after a failure, which would print the same: --verbose says which.
expect_walked_across() {
    local dir=$1 processes jobs
    for processes in 2 8; do
        for jobs in 1 3; do
            "${mpirun[@]}" -n "$processes" "$scan_mpi" --verbose --jobs "$jobs" "$dir" \
                >/dev/null 2>"$work/verbose.err"
            grep -q "^korvala-scan-mpi: $processes processes of $jobs threads; walk [0-9.]* s," \
                "$work/verbose.err" ||
                fail "$processes processes of $jobs threads: $(cat "$work/verbose.err")"
        done
    done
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
    expect_same_last_progress "$work/wide"
    expect_walked_across "$work/wide"
    ;;
hostile)
    expect_same "a deep chain beside a huge directory" "$(tree chain)"
    shapes=("${some[@]}")
    expect_same "sums past 2^63 across processes" "$(tree overflow)"
    shapes=("${every[@]}")
    expect_same "one file of 2^62 bytes" "$(tree almost)"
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
        timeout 120 mpirun --oversubscribe --allow-run-as-root "${transport[@]}" -n "$processes" \
            -x LD_PRELOAD="$hostile" -x KORVALA_TEST_DIE_RANK="$rank" "$scan_mpi" "$die" \
            >"$work/got.out" 2>"$work/got.err"
        status=$?
        case="rank $rank of $processes killed"
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "$case: exit status $status"
        [ ! -s "$work/got.out" ] || fail "$case: results printed: $(cat "$work/got.out")"
        [ -s "$work/got.err" ] || fail "$case: no message"
    done
    ;;
*)
    echo "unknown group $group" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ]
