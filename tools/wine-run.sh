#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of the build's own, made on first use:
#   tools/wine-run.sh BUILD_DIRECTORY PROGRAM.exe [ARGUMENTS...]
# CMake uses it as the emulator of a cross build, so CTest runs the tests this way. The prefix is
# /tmp/korvala-wine-<user>-<hash of the build directory> (KORVALA_WINEPREFIX to choose another),
# with KORVALA_WINEPREFIX_SUFFIX appended when set: Wine keeps the regional settings in the
# prefix's registry, so programs run under another locale get a prefix of their own.
# `tools/wine-run.sh BUILD_DIRECTORY --stop` ends the wineservers of the build's prefixes, and
# `--remove` removes the prefixes too (some 1.3 GB each), the desktop test's included
# (tests/ui/win32/wine_desktop_test.sh, /tmp/korvala-wine-<user>-<hash>-desktop): ./test.sh does
# so when it ends, and a prefix is made again on first use, or by `--make`, which makes it only.
set -euo pipefail
build=$(cd "$1" && pwd -P)
shift
hash=$(printf '%s' "$build" | md5sum | cut -c1-12)
base=${KORVALA_WINEPREFIX:-/tmp/korvala-wine-$(id -u)-$hash}
prefix=$base${KORVALA_WINEPREFIX_SUFFIX:-}
# Without Wine's menu builder, which would write desktop menus and file types for the user.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine writes file names to Linux in the locale's character set, so without a UTF-8 one (no locale
# set, as on a minimal system or after `su -`) a name outside ASCII cannot be made. Debian's
# built-in C.UTF-8 gives the character set alone; the regional settings, which Wine takes from
# the other categories, stay what they are.
if [[ $(locale charmap 2>/dev/null) != UTF-8 ]]; then
    if [[ -n ${LC_ALL:-} ]]; then
        for category in LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES LC_PAPER LC_NAME \
            LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION; do
            export "$category=$LC_ALL"
        done
        unset LC_ALL
    fi
    export LC_CTYPE=C.UTF-8
fi
# The directory a prefix's Wine server keeps its socket in stays when the server ends, one for
# each prefix: server-DEVICE-INODE of the prefix, in a folder of the user's own under TMPDIR
# (Debian's wine-XXXXXX) or /tmp (.wine-UID). Removes it, and the folder once it is empty.
remove_server_directory() {  # PREFIX
    local device inode folder
    device=$(stat -c %D "$1") inode=$(printf '%x' "$(stat -c %i "$1")")
    for folder in "${TMPDIR:-/tmp}"/wine-* /tmp/wine-* "/tmp/.wine-$(id -u)"; do
        if [[ -O $folder && -d $folder/server-$device-$inode ]]; then
            rm -rf "$folder/server-$device-$inode"
            rmdir "$folder" 2>/dev/null || true
        fi
    done
}
if [[ ${1:-} == --stop || ${1:-} == --remove ]]; then
    # The desktop test's prefix may be another user's: run as root, it runs as nobody, and
    # ends its own server.
    for each in "$base" "$base"-* /tmp/korvala-wine-*-"$hash"-desktop; do
        [[ -d $each ]] || continue
        if [[ -O $each ]]; then
            WINEPREFIX=$each wineserver -k 2>/dev/null || true
            WINEPREFIX=$each wineserver -w 2>/dev/null || true
            remove_server_directory "$each"
        fi
        if [[ $1 == --remove ]]; then
            rm -rf "$each"
        fi
    done
    exit 0
fi
if [[ ! -f $prefix/system.reg ]]; then
    # Several tests may start at once: one makes the prefix, the others wait for it.
    mkdir -p "$prefix"
    flock "$prefix/.init" bash -c '[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1'
fi
if [[ ${1:-} == --make ]]; then
    exit 0
fi
# 64-bit builds need wine64; Debian's wine picks the right loader for either.
exec wine "$@"
