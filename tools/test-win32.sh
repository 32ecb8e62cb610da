#!/usr/bin/env bash
# Builds the 32-bit Windows core and korvala-scan.exe with their tests (build-win32/) and runs
# the tests under Wine. Needs Wine's 32-bit half, from Debian's i386 architecture:
#   sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386
# ./test.sh only compiles this build; without wine32 this script says so and exits 1.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
    echo "test-win32.sh: wine32 is not installed; see the head of this script" >&2
    exit 1
fi
cmake -S "$top" -B "$top/build-win32" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$top/build-win32" -j "$(nproc)"
status=0
ctest --test-dir "$top/build-win32" --output-on-failure -j "$(nproc)" || status=$?
"$top/tools/wine-run.sh" "$top/build-win32" --stop
exit "$status"
