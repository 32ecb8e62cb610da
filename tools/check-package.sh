#!/usr/bin/env bash
# Makes the Debian package from a build folder (configured with tests and the desktop program, and
# built) and checks it as a user meets it: lintian, the desktop entry, the AppStream metadata and
# the manual pages; then unpacks it into a scratch root, scans a small tree with its korvala-scan,
# and starts its desktop program from its desktop entry's Exec line, off screen.
#   tools/check-package.sh BUILD-FOLDER
set -euo pipefail
build=$(realpath "$1")
out=$build/package
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "check-package: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null \
    2> >(grep -v 'Generating dependency list' >&2)
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package in $out, found: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb --field "$deb" Version)
[ "$(basename "$deb")" = "korvala_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "unexpected package name $(basename "$deb")"
echo "check-package: $deb"

# The libraries the programs link with (the X11 client libraries included, which the captions are
# flushed through) are its dependencies, found by dpkg-shlibdeps, beside
# the Qt plugins named by hand.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in qt6-qpa-plugins libc6 libstdc++6 libqt6core6 libqt6widgets6 libx11-6 libxcb1; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qxF "$needed" ||
        fail "the package does not depend on $needed: $depends"
done

# The warnings that remain are listed in docs/building.md; today there are none.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2)

root=$out/root
dpkg -x "$deb" "$root"
zcat "$root/usr/share/doc/korvala/changelog.gz" | head -n 1 | grep -qF "korvala ($version)" ||
    fail "packaging/debian/changelog does not begin with version $version"
desktop=$root/usr/share/applications/korvala.desktop
desktop-file-validate "$desktop"
# The metadata, and that its desktop entry and icon are there beside it.
appstreamcli validate-tree --no-net "$root" >/dev/null
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/korvala.png" ] ||
        fail "no ${size}x${size} icon"
done

# The manual pages come out without a warning, and every option --help names is in its page.
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
scan=$root/usr/bin/korvala-scan
for program in korvala-scan korvala; do
    manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$program.1.gz")
    for option in $("$root/usr/bin/$program" --help | grep -oE '(^|[ ,])--?[a-z]+' | tr -d ' ,'); do
        grep -qF -- "$option" <<<"$manual" || fail "$program.1 does not mention $option"
    done
done

# Where one machine is enough nothing needs MPI: korvala-scan-mpi stays out of the package, and
# neither the package nor korvala-scan depends on MPI.
[ ! -e "$root/usr/bin/korvala-scan-mpi" ] || fail "korvala-scan-mpi is in the package"
if dpkg-deb --field "$deb" Depends | grep -qi mpi; then fail "the package depends on MPI"; fi
if readelf -d "$scan" | grep -i 'NEEDED.*mpi'; then fail "korvala-scan links MPI"; fi

# The packaged korvala-scan on a small tree.
tree=$out/tree
mkdir -p "$tree/sub"
head -c 512 /dev/zero >"$tree/a.txt"
head -c 1024 /dev/zero >"$tree/sub/b.bin"
expected=$(printf '1 folders \n2 files 1536 bytes\n1.50 kilobytes\nIn tree %s' "$tree")
actual=$(LC_ALL=C "$scan" "$tree")
[ "$actual" = "$expected" ] || fail "korvala-scan printed:
$actual
instead of:
$expected"

# The desktop program as the desktop starts it, in that tree; a Qt plugin of the tests ends it once
# its window is up (the time limit only keeps a hang from stopping the run).
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ *%[a-zA-Z]//g')
[ -n "$exec_line" ] || fail "no Exec line in the desktop entry"
read -r -a command <<<"$exec_line"
[ "$(PATH="$root/usr/bin:$PATH" command -v "${command[0]}")" = "$root/usr/bin/${command[0]}" ] ||
    fail "the Exec line's program, ${command[0]}, is not the package's"
shown=$(cd "$tree" && env PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
    QT_PLUGIN_PATH="$build/tests/package/plugins" QT_QPA_GENERIC_PLUGINS=korvala-exit-when-shown \
    timeout 60 "${command[@]}" 2>"$out/desktop-program.log") ||
    fail "the desktop program ended with status $? ($(cat "$out/desktop-program.log"))"
grep -qx 'shown: Korvala' <<<"$shown" || fail "the desktop program showed no main window: $shown"
echo "check-package: dependencies, lintian, desktop entry, metainfo, manual pages," \
    "korvala-scan and korvala pass"
