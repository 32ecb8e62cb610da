#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says; builds Korvala with every test
# and runs them, and clang-tidy (.clang-tidy) over the project's sources meanwhile; then builds the
# core and the command-line tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs those, and the parallel walk's tests with ThreadSanitizer; then cross-builds the Windows
# core, korvala-scan.exe and korvala.exe, 64-bit and 32-bit, each with its tests run under Wine
# (the desktop program's own test last, with a window manager on a virtual X server); checks the
# two Windows ZIPs, running their programs under Wine. Warnings are errors. Exits non-zero when
# anything fails. The Wine prefixes the Windows tests ran in (about 1.3 GB each) are removed at
# the end, and so are the home, runtime directory and TMPDIR the runs were given: a run leaves
# nothing in /tmp.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}" \
    "${windows_packages[@]}" "${windows_gui_packages[@]}"
jobs=$(nproc)
tidy=
# clang-tidy runs in the background from the first build on; every finding fails the run.
tidy_result() {
    [ -n "$tidy" ] || return 0
    local status=0
    wait "$tidy" || status=$?
    tidy=
    if [ "$status" -ne 0 ]; then
        local chatter
        chatter='^(clang-tidy|[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter)'
        sed 's/\x1b\[[0-9;]*m//g' "$tidy_log" | grep -vE "$chatter" >&2 || true
        echo "clang-tidy found the above (.clang-tidy says which checks; its log: $tidy_log)" >&2
        exit 1
    fi
}
run_files=
finish() {
    [ -z "$tidy" ] || kill "$tidy" 2>/dev/null || true
    wait || true  # a Wine prefix still being made, before it is removed
    for bits in 64 32; do
        [ ! -d "$top/build-win$bits" ] || "$top/tools/wine-run.sh" "$top/build-win$bits" --remove
    done
    if [ -n "$run_files" ]; then
        chmod -R u+rwx "$run_files" 2>/dev/null || true
        rm -rf "$run_files"
    fi
}
trap finish EXIT

# Formatting first, so that drift fails before anything is built. In a git checkout the sources
# are the tracked ones and the new ones not yet added, so that a file is checked before it is
# committed; in an unpacked copy, every one outside the build folders.
cxx_sources() {
    if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$top" ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h'
    else
        (cd "$top" && find . -path './build*' -prune -o -path './.*' -prune -o \
            \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0')
    fi
}
drifted=()
while IFS= read -r -d '' source; do
    if [ -f "$top/$source" ] &&
        ! clang-format --style=file "$top/$source" | cmp -s - "$top/$source"; then
        drifted+=("$source")
    fi
done < <(cxx_sources)
if [ ${#drifted[@]} -ne 0 ]; then
    echo "Not formatted as .clang-format says (clang-format -i FILE mends it):" >&2
    printf '  %s\n' "${drifted[@]}" >&2
    exit 1
fi

# What the tests' programs write for the user (Qt's runtime directory, Wine's server directories,
# the window manager's cache and settings, man's and lintian's temporary files) goes to a home,
# runtime directory and TMPDIR of the run's own, removed when it ends. Its TMPDIR is open to all,
# as /tmp is, for the tests that give up root.
run_files=$(mktemp -d /tmp/korvala-test-run-XXXXXX)
chmod 755 "$run_files"
mkdir -m 1777 "$run_files/tmp"
mkdir -m 700 "$run_files/runtime" "$run_files/home"
export HOME=$run_files/home XDG_RUNTIME_DIR=$run_files/runtime TMPDIR=$run_files/tmp
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share \
    XDG_STATE_HOME=$HOME/.local/state

# The pictures are drawn by a script; the files must be what it draws.
python3 "$top/ui/pictures/draw.py" --check

# The benchmarks are built too, so that the check that the floor counts as the scan does runs.
cmake -S "$top" -B "$top/build-tests" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_BUILD_BENCHMARKS=ON -DKORVALA_BUILD_GUI=ON >/dev/null
cmake --build "$top/build-tests" -j "$jobs"
# clang-tidy reads the build's compile_commands.json, so it starts once the build has made the
# files it generates; at a lower priority, so that it takes what the tests and builds leave.
tidy_log=$top/build-tests/clang-tidy.log
nice -n 10 run-clang-tidy -p "$top/build-tests" -j "$jobs" -quiet \
    "^$top/(core|cli|ui|tests|bench)/" >"$tidy_log" 2>&1 &
tidy=$!
ctest --test-dir "$top/build-tests" --output-on-failure -j "$jobs"
"$top/tools/check-package.sh" "$top/build-tests"

# Not korvala-scan-mpi: Open MPI's own allocations would be reported as leaks, and its tests load
# a library of their own before the sanitizers' runtime.
cmake -S "$top" -B "$top/build-sanitize" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_SANITIZE=ON -DKORVALA_BUILD_GUI=OFF -DKORVALA_BUILD_MPI=OFF \
    -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-sanitize" -j "$jobs"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"

# Only the parallel walk has threads; its tests of the largest trees are left out here, as they
# take long under ThreadSanitizer and share nothing between threads that the others do not.
cmake -S "$top" -B "$top/build-tsan" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_SANITIZE_THREAD=ON -DKORVALA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-tsan" -j "$jobs" --target korvala_parallel_walk_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$top/build-tsan/tests/core/korvala_parallel_walk_tests" \
    --gtest_filter='-*Chain100000*:*Wide100000*' --gtest_brief=1

# Windows, 64-bit and 32-bit: cross-built and tested under Wine, each in Wine prefixes of the
# build's own.
windows_build() {  # BITS TOOLCHAIN
    local build=$top/build-win$1
    cmake -S "$top" -B "$build" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
        -DKORVALA_BUILD_GUI=ON -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/$2.cmake" >/dev/null
    # The tests' Wine prefix is made while the programs build (some 20 seconds).
    "$top/tools/wine-run.sh" "$build" --make &
    local making=$!
    cmake --build "$build" -j "$jobs"
    (cd "$build" && cpack >/dev/null)
    wait "$making"
    local status=0
    # Under the load of a whole run, Wine now and then fails to start a program at all
    # ("Application could not be started ... ShellExecuteEx failed: Internal error.", before any
    # of its code runs; seen in about one run in three since the Windows walk's tests grew, never
    # alone): a test that fails is run once more. The portable tests run natively on Linux above,
    # once.
    ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE wine_desktop \
        --repeat until-pass:2 || status=$?
    "$top/tools/wine-run.sh" "$build" --stop
    # Then korvala.exe itself, under Wine with a window manager on a virtual X server. It drives a
    # real window manager, Wine's X driver and the X server with synthetic input, three processes
    # whose timing the program does not own, so nothing else of ours runs beside it (clang-tidy is
    # waited for), and a failed run is run once more before it counts.
    [ "$status" -ne 0 ] || tidy_result
    [ "$status" -ne 0 ] ||
        ctest --test-dir "$build" --output-on-failure -L wine_desktop --repeat until-pass:2 \
            --no-tests=error ||
        status=$?
    [ "$status" -eq 0 ] || exit "$status"
    # The ZIP as a user meets it: stripped programs that run.
    "$top/tools/check-windows-zip.sh" "$build" --run
}
windows_build 64 x86_64-w64-mingw32
windows_build 32 i686-w64-mingw32
# Nothing but system DLLs beside the programs.
for bits in 64 32; do
    "$top/tools/check-windows-imports.sh" "$top/build-win$bits/bin/korvala-scan.exe" \
        "$top/build-win$bits/bin/korvala.exe"
done

tidy_result
