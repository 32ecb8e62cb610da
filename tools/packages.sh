# The Debian packages each command needs; sourced by run.sh and test.sh.
# shellcheck disable=SC2034
build_packages=(g++ make cmake qt6-base-dev)
run_packages=(qt6-qpa-plugins fonts-liberation)
test_packages=(clang-format libgtest-dev libbenchmark-dev locales pkg-config xvfb xauth x11-utils
    python3 lintian desktop-file-utils appstream dpkg-dev man-db)
