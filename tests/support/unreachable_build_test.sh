#!/usr/bin/env bash
# As root, the tests that give up root to an ordinary user, run with their build where that user
# cannot reach it, as in a clone in root's home (mode 0700): in a mount namespace of its own, the
# build's parent folder is covered by one of mode 0700 that holds the build alone.
#   unreachable_build_test.sh BUILD_DIRECTORY TEST_PROGRAM GTEST_FILTER [TEST_PROGRAM GTEST_FILTER]...
# The test programs are named relative to the build. Exits 77 (skipped) for an ordinary user, or
# where no mount namespace may be made.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: only root can put the build out of an ordinary user's reach"
    exit 77
fi
build=$(realpath "$1")
if [[ ${KORVALA_COVER:-} == "" ]]; then
    if ! unshare -m true 2>/dev/null; then
        echo "skipped: no mount namespace may be made here"
        exit 77
    fi
    cover=$(mktemp -d /tmp/korvala-unreachable-XXXXXX)
    trap 'rmdir "$cover/$(basename "$build")" "$cover"' EXIT
    mkdir "$cover/$(basename "$build")"
    status=0
    KORVALA_COVER=$cover unshare -m --propagation private bash "$0" "$@" || status=$?
    exit "$status"
fi
shift
mount --bind "$build" "$KORVALA_COVER/$(basename "$build")"
mount --rbind "$KORVALA_COVER" "$(dirname "$build")"
if setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$build"; then
    echo "FAILED: the build is still within nobody's reach" >&2
    exit 1
fi
cd "$build"
status=0
while [[ $# -ge 2 ]]; do
    "$build/$1" --gtest_filter="$2" --gtest_brief=1 || status=1
    shift 2
done
exit "$status"
