#!/usr/bin/env bash
# tools/wine-run.sh leaves nothing in TMPDIR once the build's Wine servers are stopped: Wine keeps
# a server directory for each prefix there while its server runs, which --stop removes.
#   wine_run_test.sh WINE_RUN BUILD_DIRECTORY KORVALA_SCAN_EXE
set -euo pipefail
wine_run=$1 build=$2 exe=$3
work=$(mktemp -d /tmp/korvala-wine-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -m 1777 "$work/tmp"
export TMPDIR=$work/tmp
lines=$("$wine_run" "$build" "$exe" --version | tr -d '\r')
[[ $lines == "korvala-scan "* ]] || { echo "FAILED: korvala-scan.exe --version printed [$lines]" >&2; exit 1; }
[[ -n $(ls -A "$TMPDIR") ]] || echo "note: Wine kept no server directory in TMPDIR here"
"$wine_run" "$build" --stop
left=$(ls -A "$TMPDIR")
if [[ -n $left ]]; then
    echo "FAILED: left in TMPDIR once stopped: $left" >&2
    exit 1
fi
echo "wine_run_test.sh: nothing left in TMPDIR"
