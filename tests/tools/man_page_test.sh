#!/usr/bin/env bash
# The built manual page formats without a single warning, by groff's checks and by man's, and
# it documents every option that --help lists and every command word that --commands lists.
#   bash man_page_test.sh PAGE PIPETTE
set -euo pipefail -f  # -f: the words `*` and `?` are no patterns
page=$1
pipette=$2
status=0

warnings=$(groff -ww -z -man "$page" 2>&1) || true
if [ -n "$warnings" ]; then
  printf 'man_page_test: groff -ww -z -man warns about %s:\n%s\n' "$page" "$warnings" >&2
  status=1
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || true
if [ -n "$warnings" ]; then
  printf 'man_page_test: man -l warns about %s:\n%s\n' "$page" "$warnings" >&2
  status=1
fi

# The page as text, without hyphenation or adjustment, so that each name stays whole.
text=$(MANWIDTH=1000 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -b)
options=$("$pipette" --help | grep -oE -- '^  (-[a-z], |    )--[a-z-]+' | sed 's/.*--/--/')
for option in $options; do
  if ! grep -qE -- "^ +(-[a-z], )?$option( |\[|$)" <<<"$text"; then
    echo "man_page_test: the page does not document the option $option" >&2
    status=1
  fi
done
# The words of --commands, by the columns its header sets (the structural `|` and `:` aside),
# and the extra commands it lists after them, against the words that the page's COMMANDS
# section gives each command.
words=$("$pipette" --commands | awk '
  NR == 1 { from = index($0, "WORDS"); to = index($0, "SERVED BY"); next }
  NF == 0 { exit }
  $1 > 2 { n = split(substr($0, from, to - from), w, " "); for (i = 1; i <= n; i++) print w[i] }')
# The extra commands that --commands lists after the table, by the first word of each signature.
words+=$'\n'$("$pipette" --commands | awk '/^Extra commands/ { extras = 1; next }
  extras && /^  [^ ]/ { print $1 }')
documented=$(sed -n '/^COMMANDS/,/^EXIT STATUS/p' <<<"$text" | grep -oE 'Words?: [^.]*' |
  sed -E 's/^Words?: //; s/, /\n/g')
for word in $words; do
  if ! grep -qxF -- "$word" <<<"$documented"; then
    echo "man_page_test: the page does not document the command word $word" >&2
    status=1
  fi
done
[ -n "$options" ] && [ -n "$words" ] || { echo "man_page_test: no options or words read" >&2; exit 1; }
exit "$status"
