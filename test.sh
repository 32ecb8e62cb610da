#!/usr/bin/env bash
# Builds Korvala with every test and runs them; then builds the core and the command-line tests
# once more with AddressSanitizer and UndefinedBehaviorSanitizer and runs those, and the parallel
# walk's tests with ThreadSanitizer. Warnings are errors. Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
jobs=$(nproc)

cmake -S "$top" -B "$top/build-tests" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON >/dev/null
cmake --build "$top/build-tests" -j "$jobs"
ctest --test-dir "$top/build-tests" --output-on-failure -j "$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_SANITIZE=ON -DKORVALA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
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
