#!/usr/bin/env bash
# The bash completion of pipette, as bash-completion runs it: for each line typed, the words
# that bash hands the completion function (COMP_WORDS as bash splits the line: at `=` and `:`
# outside quotes, never inside them) and the replies it gives.
#   bash bash_completion_test.sh SCRIPT
script=$1
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "bash_completion_test: skipped: $framework is missing (Debian package bash-completion)"
  exit 77
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$script"
[ "$(complete -p pipette)" = "complete -F _pipette pipette" ] || {
  echo "bash_completion_test: $script does not bind _pipette to pipette" >&2
  exit 1
}

# Outside a completion that bash runs, compopt fails: record what it is asked instead.
compopt() { :; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/records.jsonl" "$work/site.json"

failures=0
# check LINE EXPECTED -- WORD...: completing LINE (the cursor at its end), split into the words
# WORD..., replies EXPECTED (the replies, one per line, sorted).
check() {
  local line=$1 expected=$2
  shift 3
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _pipette pipette "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  [ -n "$expected" ] && expected=$(printf '%s\n' "$expected" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    printf 'bash_completion_test: completing [%s] replies:\n%s\n--- instead of:\n%s\n' \
      "$line" "$got" "$expected" >&2
    failures=$((failures + 1))
  fi
}

# Options, and the values of those that take one.
check "pipette --col" $'--color\n--color=' -- pipette --col
check "pipette --color=al" "always" -- pipette --color = al
check "pipette --color=" $'auto\nalways\nnever' -- pipette --color = ""
check "pipette -j " $'1\n2\n4\n8\n16' -- pipette -j ""
check "pipette --jobs=1" $'1\n16' -- pipette --jobs = 1
check "pipette -d $work/si" "$work/site.json" -- pipette -d "$work/si"
check "pipette --dataset=$work/si" "$work/site.json" -- pipette --dataset = "$work/si"
# The pipe: command words at its start and after each `|`, nothing inside arguments.
check "pipette strtol" "strtolower" -- pipette strtol
check "pipette 'index:name | strto" $'index:name | strtolower\nindex:name | strtoupper' \
  -- pipette "'index:name | strto"
check "pipette \"static:a|sha" $'static:a|sha1\nstatic:a|sha256' -- pipette "\"static:a|sha"
check "pipette 'static:a | prefix:s" "" -- pipette "'static:a | prefix:s"
check "pipette -k 'md" "md5" -- pipette -k "'md"
check "pipette -e 'nop | tob" $'nop | tobool\nnop | toboolean' -- pipette -e "'nop | tob"
check "pipette -l --where 'index:a | e" $'index:a | empty\nindex:a | encodejson\nindex:a | endswith\nindex:a | eq\nindex:a | equal\nindex:a | equals' \
  -- pipette -l --where "'index:a | e"
# The extra commands' words, unless the line asks for the built-in set alone.
check "pipette 'index:a | cont" "index:a | contains" -- pipette "'index:a | cont"
check "pipette --builtin-only 'index:a | cont" "" -- pipette --builtin-only "'index:a | cont"
check "pipette -l --builtin-only --where 'index:a | e" $'index:a | empty\nindex:a | encodejson\nindex:a | eq\nindex:a | equal\nindex:a | equals' \
  -- pipette -l --builtin-only --where "'index:a | e"
check "pipette -l --set 'k=index:a | md" "k=index:a | md5" -- pipette -l --set "'k=index:a | md"
check "pipette -l --set k=md" "md5" -- pipette -l --set k = md
# Files: the operands after the pipe, and every operand once an option gives the pipes.
check "pipette -l nop $work/rec" "$work/records.jsonl" -- pipette -l nop "$work/rec"
check "pipette -l -e nop $work/rec" "$work/records.jsonl" -- pipette -l -e nop "$work/rec"
check "pipette -l --where=nop $work/rec" "$work/records.jsonl" -- pipette -l --where = nop "$work/rec"
check "pipette -l -d $work/records.jsonl nop $work/rec" "$work/records.jsonl" \
  -- pipette -l -d "$work/records.jsonl" nop "$work/rec"
# After `--`, a word that begins with `-` is the pipe, not an option.
check "pipette -- --col" "" -- pipette -- --col

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "bash_completion_test: every line completes as expected"
