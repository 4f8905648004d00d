#!/usr/bin/env bash
# build.sh's run step with its standard output in a file that already holds what came before (as
# in `bash build.sh run > log`, where the build's output comes first): the driver's lines are
# added after it, nothing before them is lost, and the summary counts them. A stand-in driver
# prints three lines.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tools/driver"
printf '#!/bin/sh\nprintf "one\\ntwo\\nthree\\n"\n' > "$work/tools/driver/pipette-driver"
chmod +x "$work/tools/driver/pipette-driver"

# shellcheck source=../../build.sh
source "$root/build.sh"
BUILD_DIR=$work
{ echo "the build's output"; run_driver; } > "$work/log" 2>&1

expected="the build's output
one
two
three
build.sh: the driver printed 3 lines in"
got=$(cat "$work/log")
if [ "${got%% in *} in" != "$expected" ]; then
  printf 'build_script_test: the log holds:\n%s\n--- instead of:\n%s ...\n' "$got" "$expected" >&2
  exit 1
fi
