#!/usr/bin/env bash
# Takes a screenshot of each of korvala.exe's windows under Wine on a virtual X server, with
# openbox for the main window's frame (Wine draws the tool window's own), and writes them beside
# this script:
#   windows-main-window.png     the main window as it starts, in a small sample tree
#   windows-results-window.png  the results window after a click on Scan
#   windows-sizes.png           the main window once the results window is closed, its list
#                               showing each folder's size
#
#   ui/screenshots/take_wine.sh [PATH-TO-korvala.exe [PATH-TO-korvala_window_probe.exe]]
#       (default: build-win64/bin/korvala.exe and korvala_window_probe.exe)
# Needs: wine, fonts-wine, xvfb, xauth, openbox, xdotool, imagemagick, x11-utils.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$here/../../build-win64
program=$(realpath "${1:-$build/bin/korvala.exe}")
probe=$(realpath "${2:-$build/bin/korvala_window_probe.exe}")

# The same sample tree as the Linux pictures, at a fixed place.
sample=/tmp/korvala-sample
rm -rf "$sample"
export WINEPREFIX=/tmp/korvala-wine-screenshots-$(id -u) WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$sample"' EXIT
mkdir -p "$sample/Documents/Letters" "$sample/Documents/Photos/2024" "$sample/Documents/Music"
head -c 1536 /dev/zero >"$sample/Documents/notes.txt"
head -c 20480 /dev/zero >"$sample/Documents/Photos/2024/beach.jpg"
head -c 4096 /dev/zero >"$sample/Documents/Letters/to-anna.txt"
head -c 9000 /dev/zero >"$sample/Documents/Music/song.ogg"
mkdir -p "$WINEPREFIX"
[[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1
# Debian's Wine does not find the fonts of fonts-wine by itself: with them in the prefix, "MS Sans
# Serif" and the caption buttons' Marlett are the ones Windows has.
if [[ -d /usr/share/wine/fonts ]]; then
    cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"
fi

xvfb-run -a -s "-screen 0 640x480x24 -dpi 96" bash -s "$program" "$probe" "$sample/Documents" "$here" <<'SHOTS'
set -euo pipefail
program=$1 probe=$2 tree=$3 out=$4
openbox >/dev/null 2>&1 &
sleep 1
cd "$tree"
wine "$program" >/dev/null 2>&1 &
button=$(wine "$probe" scan-button | tr -d '\r')
# Of the two windows named Korvala, the main one is transient for the application window.
main=$(for window in $(xdotool search --name '^Korvala$'); do
    xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'window id' && echo "$window"
done | head -n 1)
sleep 1
import -window "$main" -frame "$out/windows-main-window.png"
# shellcheck disable=SC2086
xdotool mousemove $button click 1
results=$(xdotool search --sync --name "Scan Tree Results" | head -n 1)
sleep 1
import -window "$results" "$out/windows-results-window.png"
wine "$probe" results >/dev/null
sleep 1
import -window "$main" -frame "$out/windows-sizes.png"
wine "$probe" close-main
SHOTS
echo "written: $here/windows-main-window.png $here/windows-results-window.png $here/windows-sizes.png"
