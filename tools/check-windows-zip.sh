#!/usr/bin/env bash
# Checks a Windows build's ZIP (made by cpack in the build folder) as a user meets it: it holds
# korvala.exe, korvala-scan.exe, README.txt and LICENSE.txt, the texts with Windows line ends
# and no placeholder left; the programs are stripped and import only DLLs that Windows ships.
# With --run (under Wine; a 32-bit build needs wine32), the packaged korvala-scan.exe gives the
# built one's lines, and the packaged korvala.exe starts and closes, on a virtual X server.
#   tools/check-windows-zip.sh BUILD-FOLDER [--run]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "$1")
fail() {
    echo "check-windows-zip: $*" >&2
    exit 1
}
zips=("$build"/korvala-*-win*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "expected one ZIP in $build, found: ${zips[*]}"
zip=${zips[0]}
out=$(mktemp -d /tmp/korvala-zip-XXXXXX)
trap 'rm -rf "$out"' EXIT
unzip -q "$zip" -d "$out"
listed=$(cd "$out" && find . -type f -printf '%P\n' | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt korvala-scan.exe korvala.exe " ] || fail "$zip holds: $listed"
for text in "$out"/*.txt; do
    # Every line ends in CR LF, which Notepad before Windows 10 needs to show lines at all.
    if [ "$(grep -c $'\r$' "$text")" -ne "$(wc -l <"$text")" ]; then
        fail "$(basename "$text") in $zip has lines that do not end in CR LF"
    fi
done
grep -q '^MIT License' "$out/LICENSE.txt" || fail "LICENSE.txt in $zip is not the MIT licence"
if grep -q '@' "$out/README.txt"; then
    fail "README.txt in $zip has a placeholder left: $(grep '@' "$out/README.txt")"
fi
for program in "$out"/*.exe; do
    objdump=x86_64-w64-mingw32-objdump
    if $objdump -h "$program" | grep -q ' \.debug_' ||
        ! $objdump -t "$program" | grep -q '^no symbols$'; then
        fail "$(basename "$program") in $zip is not stripped"
    fi
done
"$top/tools/check-windows-imports.sh" "$out/korvala-scan.exe" "$out/korvala.exe"
echo "check-windows-zip: $zip"
[ "${2:-}" = --run ] || exit 0

# The packaged programs run: the same lines as the built korvala-scan.exe over a small tree.
mkdir -p "$out/tree/sub"
printf 'hello' >"$out/tree/sub/a.txt"
tree='Z:'${out//\//\\}'\tree'
wine_run() { "$top/tools/wine-run.sh" "$build" "$@" | tr -d '\r'; }
expected=$(wine_run "$build/bin/korvala-scan.exe" "$tree")
[ -n "$expected" ] || fail "the built korvala-scan.exe printed nothing"
[ "$(wine_run "$out/korvala-scan.exe" "$tree")" = "$expected" ] ||
    fail "the packaged korvala-scan.exe's lines differ from the built one's"
# korvala.exe shows its main window, which the window probe finds and closes; it exits with 0.
# The Wine server that ran korvala-scan.exe has no display, so a new one starts on the X server.
"$top/tools/wine-run.sh" "$build" --stop
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" "$2" "$3" >/dev/null 2>&1 &
    program=$!
    "$1" "$2" "$4" scan-button >/dev/null && "$1" "$2" "$4" close-main || exit 1
    wait "$program"' _ "$top/tools/wine-run.sh" "$build" "$out/korvala.exe" \
    "$build/bin/korvala_window_probe.exe" || fail "the packaged korvala.exe did not start and close"
"$top/tools/wine-run.sh" "$build" --stop
echo "check-windows-zip: the packaged programs run under Wine"
