#!/usr/bin/env bash
# Takes a screenshot of each of the desktop program's windows on a virtual X server, with a
# window manager for the frames, and writes them beside this script:
#   main-window.png     the main window as it starts, in a small sample tree
#   results-window.png  the results window after a click on Scan
#   after-scan.png      both, the main window's caption left at the last progress line
#   sizes.png           the main window once the results window is closed, its list showing
#                       each folder's size
# and each once more with "@2x" in its name, taken on a screen set to 192 dots per inch (Xft.dpi,
# as a desktop scaled by two sets it), where Qt draws at two device pixels to the pixel.
#
#   ui/screenshots/take.sh [PATH-TO-korvala]      (default: build/ui/korvala)
# Needs: xvfb, xauth, openbox, xdotool, imagemagick, x11-utils, fonts-liberation.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "${1:-$here/../../build/ui/korvala}")

# A fixed place, so that the pictures come out the same each time.
sample=/tmp/korvala-sample
rm -rf "$sample"
trap 'rm -rf "$sample"' EXIT
mkdir -p "$sample/Documents/Letters" "$sample/Documents/Photos/2024" "$sample/Documents/Music"
head -c 1536 /dev/zero >"$sample/Documents/notes.txt"
head -c 20480 /dev/zero >"$sample/Documents/Photos/2024/beach.jpg"
head -c 4096 /dev/zero >"$sample/Documents/Letters/to-anna.txt"
head -c 9000 /dev/zero >"$sample/Documents/Music/song.ogg"

# One session per scale; the server must not reset between clients, or it would forget Xft.dpi.
shots() {
    local dpi=$1 suffix=$2 screen=$3
    xvfb-run -a -s "-screen 0 ${screen}x24 -dpi $dpi -noreset" \
        bash -s "$program" "$sample/Documents" "$here" "$dpi" "$suffix" <<'SHOTS'
set -euo pipefail
program=$1 tree=$2 out=$3 dpi=$4 suffix=$5
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
openbox >/dev/null 2>&1 &
sleep 1
cd "$tree"
"$program" >/dev/null 2>&1 &
main=$(xdotool search --sync --class Korvala | head -n 1)
sleep 1
import -window "$main" -frame "$out/main-window$suffix.png"

# Click on Scan, in the middle of the bottom strip.
read -r width height < <(xwininfo -id "$main" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
xdotool mousemove --window "$main" $((width / 2)) $((height - height * 2 / 25)) click 1
results=$(xdotool search --sync --name "Scan Tree Results" | head -n 1)
sleep 1
import -window "$results" -frame "$out/results-window$suffix.png"
import -window root "$out/after-scan$suffix.png"
xdotool key --window "$results" Escape || true
sleep 1
import -window "$main" -frame "$out/sizes$suffix.png"
kill %2 2>/dev/null || true
kill %1 2>/dev/null || true
SHOTS
}
shots 96 "" 640x480
shots 192 @2x 1280x960
echo "written: $here/{main-window,results-window,after-scan,sizes}{,@2x}.png"
