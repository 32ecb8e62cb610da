#!/usr/bin/env bash
# Builds Korvala with every test and runs them; then builds the core and the command-line tests
# once more with AddressSanitizer and UndefinedBehaviorSanitizer and runs those. Warnings are
# errors. Exits non-zero when anything fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${build_packages[@]}" "${run_packages[@]}" "${test_packages[@]}"
jobs=$(nproc)

# The benchmarks are built too, so that the check that the floor counts as the scan does runs.
cmake -S "$top" -B "$top/build-tests" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$top/build-tests" -j "$jobs"
ctest --test-dir "$top/build-tests" --output-on-failure -j "$jobs"

cmake -S "$top" -B "$top/build-sanitize" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DKORVALA_SANITIZE=ON -DKORVALA_BUILD_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-sanitize" -j "$jobs"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
