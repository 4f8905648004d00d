#!/usr/bin/env bash
# Throughput of `pipette --lines`: one pipe over 1,000,000 JSON Lines records, timed against the
# same file read by jq as a point of comparison (jq is not a dependency; the comparison is
# skipped when it is not installed).
#
#   bash bench/cli_lines.sh [PIPETTE] [RECORDS]
#
# PIPETTE is the tool to time (default build/release/cli/pipette: build with `bash build.sh
# build`); RECORDS the number of records (default 1000000). The input file is made once in
# ${TMPDIR:-/tmp} by the generator next to this script. Each run's output goes to /dev/null; the
# best of three wall-clock times is reported, with the records per second it gives.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pipette=${1:-$here/../build/release/cli/pipette}
records=${2:-1000000}
input=${TMPDIR:-/tmp}/pipette_cli_lines_$records.jsonl
pipe='index:name | strtolower | md5'

if [ ! -x "$pipette" ]; then
  echo "cli_lines.sh: no pipette at $pipette (build it first, or pass its path)" >&2
  exit 2
fi
[ -s "$input" ] || python3 "$here/gen_cli_lines.py" "$records" > "$input"

# The best of three runs of the command, in seconds.
best_of_three() {
  local best="" t
  for _ in 1 2 3; do
    t=$( { /usr/bin/time -f %e "$@" > /dev/null; } 2>&1 | tail -1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

report() {
  local name=$1 seconds=$2
  awk -v n="$records" -v s="$seconds" -v name="$name" \
    'BEGIN { printf "%-8s %8.3f s  %10.0f records/s\n", name, s, (s > 0 ? n / s : 0) }'
}

echo "input: $input ($records records), pipe: $pipe"
report pipette "$(best_of_three "$pipette" --lines -d "$input" "$pipe")"
if command -v jq > /dev/null; then
  report jq "$(best_of_three jq -r '.name | ascii_downcase' "$input")"
fi
