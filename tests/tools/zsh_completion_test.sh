#!/usr/bin/env bash
# The zsh completion of pipette: it parses (zsh -n), compinit binds it to pipette, and zsh's
# completion of each line typed at an interactive zsh (driven through zpty) offers the matches
# expected.
#   bash zsh_completion_test.sh SCRIPT
set -uo pipefail
script=$1
if ! command -v zsh >/dev/null; then
  echo "zsh_completion_test: skipped: no zsh (Debian package zsh)"
  exit 77
fi
zsh -n "$script" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/functions"
cp "$script" "$work/functions/_pipette"
touch "$work/records.jsonl"

bound=$(HOME=$work zsh -f -c "fpath=($work/functions \$fpath); autoload -Uz compinit
  compinit -u -d $work/dump; print -r -- \$_comps[pipette]")
if [ "$bound" != "_pipette" ]; then
  echo "zsh_completion_test: compinit binds pipette to [$bound], not _pipette" >&2
  exit 1
fi

# Types LINE and a Tab at an interactive zsh whose compadd also writes each match it is given
# to a file; prints those matches, sorted, each once.
matches() {
  rm -f "$work/matches"
  # shellcheck disable=SC2016
  HOME=$work timeout 30 zsh -f -c '
    zmodload zsh/zpty
    zpty z zsh -f -i
    zpty -w z "PS1=; cd $1; fpath=($1/functions \$fpath); autoload -Uz compinit; compinit -u -d $1/dump"
    zpty -w z "compadd() { builtin compadd \"\$@\"; local -a m; builtin compadd -O m \"\$@\"
      (( \$#m )) && print -r -l -- \$m >> $1/matches }"
    zpty -n -w z "$2"$'"'"'\t'"'"'
    sleep 1
    zpty -d z' zsh "$work" "$1" >/dev/null 2>&1
  [ -f "$work/matches" ] && LC_ALL=C sort -u "$work/matches"
}

failures=0
# check LINE EXPECTED: the matches of completing LINE are EXPECTED, one per line and sorted.
check() {
  local got expected
  got=$(matches "$1")
  expected=$(printf '%s' "$2" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'zsh_completion_test: completing [%s] matches:\n%s\n--- instead of:\n%s\n' \
      "$1" "$got" "$expected" >&2
    failures=$((failures + 1))
  fi
}

check "pipette --color=a" $'always\nauto'
check "pipette -j " $'1\n16\n2\n4\n8'
check "pipette 'index:name | strto" $'strtolower\nstrtoupper'
check "pipette 'static:a | prefix:s" ""
check "pipette -l --set 'k=index:a | md" "md5"
check "pipette 'index:a | cont" "contains"
check "pipette --builtin-only 'index:a | cont" ""
check "pipette -l -e nop rec" "records.jsonl"
check "pipette -l nop rec" "records.jsonl"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "zsh_completion_test: every line completes as expected"
