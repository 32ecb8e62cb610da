#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of the build's own, made on first use:
#   tools/wine-run.sh BUILD_DIRECTORY PROGRAM.exe [ARGUMENTS...]
# CMake uses it as the emulator of a cross build, so CTest runs the tests this way. The prefix is
# /tmp/korvala-wine-<user>-<hash of the build directory> (KORVALA_WINEPREFIX to choose another),
# with KORVALA_WINEPREFIX_SUFFIX appended when set: Wine keeps the regional settings in the
# prefix's registry, so programs run under another locale get a prefix of their own.
# `tools/wine-run.sh BUILD_DIRECTORY --stop` ends the wineservers of the build's prefixes.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
base=${KORVALA_WINEPREFIX:-/tmp/korvala-wine-$(id -u)-$(printf '%s' "$build" | md5sum | cut -c1-12)}
prefix=$base${KORVALA_WINEPREFIX_SUFFIX:-}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ${1:-} == --stop ]]; then
    for each in "$base" "$base"-*; do
        [[ -d $each ]] && WINEPREFIX=$each wineserver -k 2>/dev/null || true
    done
    exit 0
fi
if [[ ! -f $prefix/system.reg ]]; then
    # Several tests may start at once: one makes the prefix, the others wait for it.
    mkdir -p "$prefix"
    flock "$prefix/.init" bash -c '[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1'
fi
# 64-bit builds need wine64; Debian's wine picks the right loader for either.
exec wine "$@"
