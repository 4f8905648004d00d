#!/usr/bin/env bash
# Compares the symbols that pipette's shared libraries export with the reviewed list beside this
# script (tools/exports.txt), so that a new export, or a lost one, is a change someone looks at.
#
#   bash tools/check_exports.sh LIBDIR          check the libraries in LIBDIR (an install's lib/,
#                                               or a shared build's tree, searched for them)
#   bash tools/check_exports.sh LIBDIR --write  rewrite tools/exports.txt from them
#
# The list holds, per library, the demangled names of what `nm -D --defined-only` shows, sorted.
# Only pipette's own namespace (and the C interface's pipette_ functions) may be there: never an
# instance of a std:: or nlohmann template (cmake/pipette_exports.map keeps those local), which
# the check refuses outright.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=$here/exports.txt
dir=${1:?usage: check_exports.sh LIBDIR [--write]}

exports_of() {
  local name=$1 file
  file=$(find "$dir" -name "$name" \( -type f -o -type l \) | sort | head -n 1)
  [ -n "$file" ] || { echo "check_exports: no $name under $dir" >&2; exit 1; }
  echo "[$name]"
  nm -D --defined-only -C "$file" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' | LC_ALL=C sort -u
}

actual=$(for lib in libpipette-tokenizer.so libpipette-data.so libpipette-c.so; do exports_of "$lib"; done)

if foreign=$(grep -vE '^\[|^(typeinfo|typeinfo name|vtable) for pipette::|^pipette::|^pipette_[a-z0-9_]+$' <<<"$actual"); then
  echo "check_exports: symbols outside pipette's namespace are exported:" >&2
  echo "$foreign" >&2
  exit 1
fi

if [ "${2:-}" = "--write" ]; then
  { sed -n '/^#/p' "$list" 2>/dev/null; echo "$actual"; } > "$list.new"
  mv "$list.new" "$list"
  echo "check_exports: wrote $list"
  exit 0
fi

if ! diff -u <(grep -v '^#' "$list") <(echo "$actual"); then
  echo "check_exports: the exported symbols differ from $list (above: - listed, + exported)." >&2
  echo "A new export is part of the interface: mark it PIPETTE_API on purpose, then run" >&2
  echo "  bash tools/check_exports.sh $dir --write" >&2
  exit 1
fi
echo "check_exports: the exports match $list"
