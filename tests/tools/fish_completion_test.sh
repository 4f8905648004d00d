#!/usr/bin/env bash
# The fish completion of pipette: it parses (fish --no-execute), and fish's own completion of
# each line typed (complete -C) gives the replies expected.
#   bash fish_completion_test.sh SCRIPT
set -uo pipefail
script=$1
if ! command -v fish >/dev/null; then
  echo "fish_completion_test: skipped: no fish (Debian package fish)"
  exit 77
fi
fish --no-execute "$script" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/records.jsonl"

failures=0
# check LINE EXPECTED: completing LINE (the cursor at its end) replies EXPECTED, one per line
# and sorted, without the descriptions.
check() {
  local got expected
  got=$(HOME=$work XDG_CONFIG_HOME=$work fish --no-config -c 'source $argv[1]; complete -C $argv[2]' \
    "$script" "$1" | cut -f1 | LC_ALL=C sort)
  expected=$(printf '%s' "$2" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'fish_completion_test: completing [%s] replies:\n%s\n--- instead of:\n%s\n' \
      "$1" "$got" "$expected" >&2
    failures=$((failures + 1))
  fi
}

check "pipette --col" $'--color\n--color='
check "pipette --color=a" $'--color=always\n--color=auto'
check "pipette -j 1" $'1\n16'
check "pipette strtol" "strtolower"
check "pipette 'index:name | strto" $'index:name | strtolower\nindex:name | strtoupper'
check "pipette 'static:a | prefix:s" ""
check "pipette -e 'nop | tob" $'nop | tobool\nnop | toboolean'
check "pipette -l --set 'k=index:a | md" "k=index:a | md5"
check "pipette 'index:a | cont" "index:a | contains"
check "pipette --builtin-only 'index:a | cont" ""
check "pipette -l nop $work/rec" "$work/records.jsonl"
check "pipette -l -enop $work/rec" "$work/records.jsonl"
check "pipette -l --where=nop $work/rec" "$work/records.jsonl"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "fish_completion_test: every line completes as expected"
