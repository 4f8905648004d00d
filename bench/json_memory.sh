#!/usr/bin/env bash
# Peak memory of JSON decoding in the pipette tool: the largest resident size (`/usr/bin/time
# -v`, "Maximum resident set size") and the time of each case below, with its outcome (the first
# line of its output, or its message).
#
#   bash bench/json_memory.sh [PIPETTE]
#
# PIPETTE is the tool to measure (default build/release/cli/pipette). The inputs, some 300 MB in
# all, are made in a temporary directory of ${TMPDIR:-/tmp} and removed at the end. Cases:
#   lines    one 99 MB record {"a":[{},{},...]} through `pipette -l 'index:a | index:1 | tojson'`
#   dataset  a 30 MB `-d` file {"a":[{},{},...]}, `index:a | index:1 | tojson`
#   fromjson fromjson of a list of 12,000,000 empty objects made by strrepeat, then its last
#            element
#   shapes   10 MB `-d` files {"a":[...]} of numbers, short strings, strings of 30 bytes and
#            small objects, with the ratio of the peak to the length of the file
#   invalid  `-d /dev/zero` (under `ulimit -v` of 2 GB), and `-d` of a 3 GB sparse file of
#            zero bytes (which takes no room on the disk)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pipette=${1:-$here/../build/release/cli/pipette}
if [ ! -x "$pipette" ]; then
  echo "json_memory.sh: no pipette at $pipette (build it first, or pass its path)" >&2
  exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/pipette_json_memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# {"a":[E,E,...]} of about BYTES bytes, into FILE.
make_list() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
element, size, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
n = max(1, (size - 8) // (len(element) + 1))
with open(path, "w") as f:
    f.write('{"a":[' + ",".join([element] * n) + "]}\n")
PY
}

# NAME BYTES-OF-INPUT COMMAND...: one row of the table.
measure() {
  local name=$1 bytes=$2
  shift 2
  local report="$work/time.txt" out="$work/out.txt"
  /usr/bin/time -v -o "$report" "$@" > "$out" 2>&1 || true
  local rss seconds outcome ratio=""
  rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$report")
  outcome=$(head -c 200 "$out" | head -1)
  if [ "$bytes" -gt 0 ]; then
    ratio=$(awk -v r="$rss" -v b="$bytes" 'BEGIN { printf "%.1f", r * 1024 / b }')
  fi
  printf '| %s | %s | %d MB | %s | %s | %s |\n' "$name" "$(numfmt --to=si "$bytes")" \
    $((rss / 1024)) "$ratio" "$seconds" "$outcome"
}

echo "| case | input | peak resident | peak / input | time | outcome |"
echo "|---|---|---|---|---|---|"

make_list '{}' 99000000 "$work/line.jsonl"
measure 'lines, 99 MB record of {}' "$(stat -c %s "$work/line.jsonl")" \
  sh -c '"$0" -l "index:a | index:1 | tojson" < "$1"' "$pipette" "$work/line.jsonl"
rm -f "$work/line.jsonl"

make_list '{}' 30000000 "$work/dataset.json"
measure '-d, 30 MB of {}' "$(stat -c %s "$work/dataset.json")" \
  "$pipette" -d "$work/dataset.json" 'index:a | index:1 | tojson'
rm -f "$work/dataset.json"

measure 'fromjson of 12,000,000 {}' 0 "$pipette" \
  'static:"{}," | strrepeat:11999999 | prefix:"[" | suffix:"{}]" | fromjson | index:11999999 | tojson'

for element in 1 '"a"' '"abcdefghijklmnopqrstuvwxyz0123"' '{"k":1}'; do
  make_list "$element" 10000000 "$work/shape.json"
  measure "-d, 10 MB of $element" "$(stat -c %s "$work/shape.json")" \
    "$pipette" -d "$work/shape.json" 'index:a | index:1 | tojson'
done

measure '-d /dev/zero, ulimit -v 2000000' 0 \
  sh -c 'ulimit -v 2000000; exec "$0" -d /dev/zero x' "$pipette"
truncate -s 3G "$work/sparse.json"
measure '-d, 3 GB sparse file' 0 "$pipette" -d "$work/sparse.json" x
rm -f "$work/sparse.json"
