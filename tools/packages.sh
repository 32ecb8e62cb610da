# The Debian packages each command needs; sourced by run.sh and test.sh.
# shellcheck disable=SC2034
# The desktop program flushes its captions through Qt's X11 connection, found with pkg-config.
build_packages=(g++ make cmake qt6-base-dev pkg-config libx11-dev libxcb1-dev)
run_packages=(qt6-qpa-plugins fonts-liberation)
test_packages=(clang-format clang-tidy libgtest-dev libbenchmark-dev locales pkg-config xvfb xauth
    x11-utils python3 lintian desktop-file-utils appstream dpkg-dev file man-db
    # korvala-scan-mpi and its tests under a real mpirun; the MPI benchmark's client model
    libopenmpi-dev openmpi-bin libfuse3-dev
    # the breakdown's export read back by the disk usage browsers; du's figures beside ours
    gdu ncdu coreutils util-linux)
# The Windows build: the mingw-w64 cross compilers (POSIX thread model), GoogleTest's sources to
# cross-build, Wine to run the tests (wine64 the 64-bit ones, wine32 from Debian's i386
# architecture, which the installer adds, the 32-bit ones), zip for cpack's ZIP packages.
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
    binutils-mingw-w64-i686 googletest wine wine64 wine32:i386 zip)
# The Windows desktop program: its pictures are converted at build time, and its test runs it under
# Wine with a window manager and looks at it from outside.
windows_gui_packages=(python3 fonts-wine openbox xdotool wmctrl x11-utils xvfb xauth)
