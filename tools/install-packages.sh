#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet, and nothing else. A
# package of another architecture (wine32:i386) first adds that architecture to dpkg. Runs apt as
# it is when run as root, through sudo otherwise. Everything it and apt say goes to standard
# error: the commands that call it keep standard output for their results.
set -euo pipefail

missing=()
architectures=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
        if [[ $package == *:* ]]; then
            architectures+=("${package##*:}")
        fi
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
for architecture in "${architectures[@]}"; do
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
        ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        echo "Adding the Debian architecture $architecture" >&2
        "${as_root[@]}" dpkg --add-architecture "$architecture" >&2
    fi
done
echo "Installing missing packages: ${missing[*]}" >&2
# sudo resets the environment, so the front end is set on apt's own command line.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q)
"${apt[@]}" update >&2
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" >&2
