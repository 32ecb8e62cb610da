#!/usr/bin/env bash
# ./run.sh keeps standard output for the results: what installs the missing packages and what
# builds writes to standard error. run.sh runs from a copy whose tools/open-or-scan.sh stands in
# for the programs, with stand-ins on PATH for apt-get (which writes its transcript to standard
# output, as apt does), dpkg, dpkg-query (every package missing), sudo and cmake.
#   run_sh_output_test.sh SOURCE_DIRECTORY
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/korvala-run-sh-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # WHAT EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: expected [$2], got [$3]" >&2
        failures=$((failures + 1))
    fi
}

mkdir -p "$work/top/tools" "$work/bin"
cp "$source_dir/run.sh" "$work/top/"
cp "$source_dir/tools/packages.sh" "$source_dir/tools/install-packages.sh" "$work/top/tools/"
stand_in() {  # NAME BODY
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/bin/$1"
    chmod +x "$work/bin/$1"
}
stand_in open-or-scan.sh 'echo "the results"'
mv "$work/bin/open-or-scan.sh" "$work/top/tools/"
stand_in dpkg-query 'exit 1'
stand_in dpkg 'case $1 in --print-architecture) echo amd64 ;; --print-foreign-architectures) echo i386 ;; esac'
stand_in sudo 'exec "$@"'
stand_in apt-get 'echo "Reading package lists... ($*)"; echo "Setting up a package"'
stand_in cmake 'echo "-- cmake says $1"'

out=$(PATH="$work/bin:$PATH" bash "$work/top/run.sh" 2>"$work/err")
expect "the status" 0 "$?"
expect "standard output: the results alone" "the results" "$out"
expect "standard error: apt's transcript" 2 "$(grep -c 'Reading package lists' "$work/err")"
expect "standard error: what is installed" 1 "$(grep -c '^Installing missing packages: ' "$work/err")"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
