#!/usr/bin/env bash
# The drive selector's tests in a chroot whose root is a plain directory, not a mount point, so
# that the mount table shows no "/" (as in a chroot made by debootstrap): the system's /usr, /etc
# and /dev and the build are mounted into it, in a mount namespace of its own that goes with it.
#   chroot_drives_test.sh BUILD_DIRECTORY UI_TEST_PROGRAM
# Exits 77 (skipped) for an ordinary user, or where no mount namespace may be made.
set -euo pipefail
build=$(realpath "$1")
tests=$(realpath "$2")
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: only root may chroot"
    exit 77
fi
if [[ ${KORVALA_CHROOT:-} == "" ]]; then
    if ! unshare -m true 2>/dev/null; then
        echo "skipped: no mount namespace may be made here"
        exit 77
    fi
    root=$(mktemp -d /tmp/korvala-chroot-XXXXXX)
    trap 'rm -rf --one-file-system "$root"' EXIT
    status=0
    KORVALA_CHROOT=$root unshare -m --propagation private bash "$0" "$@" || status=$?
    exit "$status"
fi
root=$KORVALA_CHROOT
mkdir -p "$root"/{usr,etc,dev,proc,tmp,home} "$root/$build"
chmod 1777 "$root/tmp"
for link in bin lib lib64 sbin; do
    [[ ! -L /$link ]] || ln -s "$(readlink "/$link")" "$root/$link"
done
mount --bind /usr "$root/usr"
mount --bind /etc "$root/etc"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --bind "$build" "$root/$build"
chroot "$root" /usr/bin/env sh -c '
    if grep -q "^[^ ]* [^ ]* [^ ]* [^ ]* / " /proc/self/mountinfo; then
        echo "FAILED: the chroot shows / in its mount table" >&2
        exit 1
    fi
    exec env HOME=/home TMPDIR=/tmp XDG_RUNTIME_DIR= QT_QPA_PLATFORM=offscreen "$1" \
        --gtest_filter="Drives.*" --gtest_brief=1' _ "$tests"
