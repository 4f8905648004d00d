#!/usr/bin/env bash
# word_collisions.sh: how many English words need quoting as a keyword argument.
#
# Every command word makes the keyword arguments that begin with it scan as that word and the
# rest (`index:address` reads as `add` + `ress`), so each new word costs some keys their bare
# spelling. This counts, over the lowercase words of three letters or more of a word list
# (Debian's wamerican: `apt-get install wamerican`, /usr/share/dict/american-english), how many
# `pipette --check` refuses after `index:` (an error), compiled against the built-in
# commands alone and against the extras (the default).
#
# Usage: tools/word_collisions.sh PIPETTE [WORDLIST]
#   PIPETTE   the built program, e.g. build/release/cli/pipette
#   WORDLIST  one word a line (default /usr/share/dict/american-english)
# Prints: "words N", "builtin N (P%)", "extras N (P%)", "added N", and with -v the words that
# the extras add.
set -euo pipefail

verbose=0
if [ "${1:-}" = "-v" ]; then
  verbose=1
  shift
fi
pipette=${1:?usage: word_collisions.sh [-v] PIPETTE [WORDLIST]}
list=${2:-/usr/share/dict/american-english}
if [ ! -r "$list" ]; then
  echo "word_collisions.sh: no word list at $list (Debian: apt-get install wamerican)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

LC_ALL=C grep -E '^[a-z]{3,}$' "$list" | LC_ALL=C sort -u >"$work/words"

# The words whose `index:WORD` draws an error, for one set (extra options in "$@"). The pipes go
# in batches of --where options; each diagnostic quotes its pipe on the line after it.
collisions() {
  local out=$1
  shift
  : >"$out.raw"
  split -l 2000 "$work/words" "$work/batch."
  for batch in "$work"/batch.*; do
    local args=()
    while IFS= read -r word; do args+=(--where "index:$word"); done <"$batch"
    "$pipette" --check --color=never --lines "$@" "${args[@]}" 2>>"$out.raw" || true
    rm -f "$batch"
  done
  # Only errors count: a warning (such as that a --where pipe yields no boolean) needs no quotes.
  LC_ALL=C awk '/^error: / { error = 1; next }
                error && /^  --where index:[a-z]*$/ { sub(/^  --where index:/, ""); print }
                { error = 0 }' "$out.raw" | LC_ALL=C sort -u >"$out"
}

collisions "$work/builtin" --builtin-only
collisions "$work/extras"

total=$(wc -l <"$work/words")
builtin=$(wc -l <"$work/builtin")
extras=$(wc -l <"$work/extras")
percent() { awk -v n="$1" -v t="$total" 'BEGIN { printf "%.2f", 100 * n / t }'; }
echo "words $total"
echo "builtin $builtin ($(percent "$builtin")%)"
echo "extras $extras ($(percent "$extras")%)"
echo "added $((extras - builtin))"
if [ "$verbose" = 1 ]; then LC_ALL=C comm -13 "$work/builtin" "$work/extras"; fi
