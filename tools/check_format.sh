#!/usr/bin/env bash
# Checks that the C++ and C sources are in the format that .clang-format describes, with the
# machine's clang-format (Debian's, installed by `bash build.sh setup`). Lists every file that is
# not and exits non-zero if there is one; changes nothing.
#
#   bash tools/check_format.sh            every *.cpp, *.hpp, *.c and *.h of the repository
#   bash tools/check_format.sh FILE...    only those files
#
# To format a listed file: clang-format -i FILE. CLANG_FORMAT chooses the program (default
# clang-format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "check_format: $clang_format is not installed (bash build.sh setup installs it)" >&2
  exit 2
fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h')
  else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' \
      -o -name '*.c' -o -name '*.h' \) -type f -print | sed 's|^\./||' | sort)
  fi
fi

unformatted=()
for file in "${files[@]}"; do
  if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done

if [ ${#unformatted[@]} -ne 0 ]; then
  echo "check_format: ${#unformatted[@]} of ${#files[@]} files are not formatted" \
    "($("$clang_format" --version | head -n 1)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check_format: all ${#files[@]} files are formatted"
