#!/bin/sh
# Sets the X server's Xft.dpi resource, as a desktop's display settings do, then runs a program.
#   with_xft_dpi.sh DPI XPROP PROGRAM [ARGUMENT...]
set -eu
dpi=$1 xprop=$2
shift 2
"$xprop" -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
exec "$@"
