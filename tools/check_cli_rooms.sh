#!/usr/bin/env bash
# Checks that no include of the tool runs back up its rooms (cli/README.md, "The code: rooms"):
# cli/input/ includes only cli/input/ and the shell, cli/lines/ only cli/lines/, cli/input/ and the
# shell, and the shell (cli/*, but main.cpp and one_shot.*) only the shell. Prints each include
# that breaks the rule and exits 1 if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

status=0
shopt -s nullglob
for file in cli/*.hpp cli/*.cpp cli/input/*.hpp cli/input/*.cpp cli/lines/*.hpp cli/lines/*.cpp; do
  case "$file" in
    cli/main.cpp | cli/one_shot.*) continue ;;  # the top may include any room
    cli/input/*) allowed='^cli/(input/)?[a-z_]+\.hpp$' ;;
    cli/lines/*) allowed='^cli/((input|lines)/)?[a-z_]+\.hpp$' ;;
    *) allowed='^cli/[a-z_]+\.hpp$' ;;
  esac
  while IFS= read -r included; do
    if [[ ! "$included" =~ $allowed || "$included" == "cli/one_shot.hpp" ]]; then
      echo "$file includes $included, which is above it"
      status=1
    fi
  done < <(sed -n 's/^#include "\(cli\/[^"]*\)".*/\1/p' "$file")
done
if [[ $status -eq 0 ]]; then echo "check_cli_rooms: no include runs back up"; fi
exit $status
