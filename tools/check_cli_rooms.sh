#!/usr/bin/env bash
# Checks that no include of the tool runs back up (cli/README.md, "The code: rooms").
#
# Between the rooms: cli/input/ includes only cli/input/ and the shell, cli/lines/ only
# cli/lines/, cli/input/ and the shell, cli/serve/ only cli/serve/, the shell and the splice of
# --set with what it stands on (cli/lines/record_splice.hpp, cli/lines/record_members.hpp: the
# playground writes records back as the tool does, and nothing of the lines mode above them),
# and the shell (cli/*, but main.cpp and one_shot.*, the top) only the shell. Inside cli/input/, cli/lines/ and
# cli/serve/ a file includes only files of a lower rank than its own (the ranks below, the room's
# order from its top down). Prints each include that breaks the rule and exits 1 if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

declare -A rank=(
  [lines/mode]=7 [lines/prepare]=6 [lines/run]=5 [lines/parallel]=4 [lines/record_evaluator]=3
  [lines/record_splice]=2 [lines/record_members]=1 [lines/progress]=2 [lines/thread_budget]=0
  [lines/record_output]=0 [lines/program]=1 [lines/record_tally]=0 [lines/record_aggregate]=0 [lines/record_columns]=0 [lines/progress_options]=0
  [input/dataset]=3 [input/inputs]=3 [input/input_stream]=2 [input/input_file]=1
  [input/gzip_source]=1 [input/line_reader]=1 [input/range_reader]=2 [input/byte_source]=0
  [serve/server]=5 [serve/api]=4 [serve/records]=3 [serve/answer]=2 [serve/sandbox]=2 [serve/fork_helper]=1 [serve/page]=0 [serve/limits]=0
)

status=0
shopt -s nullglob
for file in cli/*.hpp cli/*.cpp cli/input/*.hpp cli/input/*.cpp cli/lines/*.hpp cli/lines/*.cpp \
  cli/serve/*.hpp cli/serve/*.cpp; do
  case "$file" in
    cli/main.cpp | cli/one_shot.*) continue ;;  # the top may include any room
    cli/input/*) allowed='^cli/(input/)?[a-z_]+\.hpp$' ;;
    cli/lines/*) allowed='^cli/((input|lines)/)?[a-z_]+\.hpp$' ;;
    cli/serve/*) allowed='^cli/((serve/)?[a-z_]+|lines/record_splice|lines/record_members)\.hpp$' ;;
    *) allowed='^cli/[a-z_]+\.hpp$' ;;
  esac
  self=${file#cli/}
  self=${self%.*}
  while IFS= read -r included; do
    other=${included#cli/}
    other=${other%.hpp}
    if [[ ! "$included" =~ $allowed || "$included" == "cli/one_shot.hpp" ]]; then
      echo "$file includes $included, a room above its own"
      status=1
    elif [[ "$other" != "$self" && "${self%%/*}" == "${other%%/*}" && "$self" == */* ]]; then
      if [[ -z "${rank[$self]:-}" || -z "${rank[$other]:-}" ]]; then
        echo "$file or $included has no rank in tools/check_cli_rooms.sh"
        status=1
      elif (( rank[$other] >= rank[$self] )); then
        echo "$file includes $included, which is not below it in its room"
        status=1
      fi
    fi
  done < <(sed -n 's/^#include "\(cli\/[^"]*\)".*/\1/p' "$file")
done
if [[ $status -eq 0 ]]; then echo "check_cli_rooms: no include runs back up"; fi
exit $status
