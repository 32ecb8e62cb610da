#!/usr/bin/env bash
# Builds the 32-bit Windows programs with their tests (build-win32/) and runs the tests under Wine,
# as ./test.sh does among the rest. Wine's 32-bit half comes from Debian's i386 architecture, which
# tools/install-packages.sh adds before it installs wine32 with the other Windows packages.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$top/tools/packages.sh"
"$top/tools/install-packages.sh" "${windows_packages[@]}" "${windows_gui_packages[@]}"
cmake -S "$top" -B "$top/build-win32" -DBUILD_TESTING=ON -DKORVALA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchains/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$top/build-win32" -j "$(nproc)"
status=0
ctest --test-dir "$top/build-win32" --output-on-failure -j "$(nproc)" || status=$?
"$top/tools/wine-run.sh" "$top/build-win32" --stop
exit "$status"
