#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of the build's own, made on first use:
#   tools/wine-run.sh BUILD_DIRECTORY PROGRAM.exe [ARGUMENTS...]
# CMake uses it as the emulator of a cross build, so CTest runs the tests this way. The prefix is
# /tmp/korvala-wine-<user>-<hash of the build directory> (KORVALA_WINEPREFIX to choose another);
# `tools/wine-run.sh BUILD_DIRECTORY --stop` ends its wineserver.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
prefix=${KORVALA_WINEPREFIX:-/tmp/korvala-wine-$(id -u)-$(printf '%s' "$build" | md5sum | cut -c1-12)}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ${1:-} == --stop ]]; then
    [[ -d $prefix ]] && wineserver -k 2>/dev/null || true
    exit 0
fi
if [[ ! -f $prefix/system.reg ]]; then
    # Several tests may start at once: one makes the prefix, the others wait for it.
    mkdir -p "$prefix"
    flock "$prefix/.init" bash -c '[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1'
fi
# 64-bit builds need wine64; Debian's wine picks the right loader for either.
exec wine "$@"
