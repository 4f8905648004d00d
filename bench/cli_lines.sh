#!/usr/bin/env bash
# Throughput of `pipette --lines` against its floor, on one thread and on several.
#
#   bash bench/cli_lines.sh [BUILD_DIR] [RECORDS...]     speed (default: 1000000 and 4000000)
#   bash bench/cli_lines.sh --memory [BUILD_DIR]         peak memory on a 2 GB input
#   bash bench/cli_lines.sh --threads [BUILD_DIR] [RECORDS]   -j 8 against -j 1 (default 4000000)
#
# --threads is for a run pinned to eight free cores (`taskset -c 1-8 bash bench/cli_lines.sh
# --threads`): both pipes on one thread and on eight, best of five each, with the speed-up.
#
# BUILD_DIR is a Release build with the benchmarks (default build/release: `bash build.sh
# build`). The inputs are JSON Lines records like {"name":"AtEst","n":7}, made once in
# ${TMPDIR:-/tmp} by gen_cli_lines.py. Every figure is the best of five wall-clock runs with the
# output going to /dev/null, and is set beside the floor measured in the same run:
# pipette-lines-floor (lines_floor.cpp) decodes each record with simdjson's On-Demand parser,
# lower-cases its name, with --md5 hashes it, and writes through a large buffer. The pipes are
# `index:name | tolower` (against the floor) and `index:name | strtolower | md5` (against the floor
# with --md5, and on 1 to 8 threads).
#
# The jobs beyond one pipe per record: --set h=<the md5 pipe> against the floor with --md5 --set
# (which adds the member before the closing brace) and against the pipe alone, the difference
# being the splice; --where against the same pipe written as PIPE, keeping one record in a
# thousand and keeping all; and --where with --set against --set alone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

memory=0
threads=0
if [ "${1:-}" = "--memory" ]; then
  memory=1
  shift
elif [ "${1:-}" = "--threads" ]; then
  threads=1
  shift
fi
build=${1:-$here/../build/release}
shift || true
pipette=$build/cli/pipette
floor=$build/bench/pipette-lines-floor
for program in "$pipette" "$floor"; do
  if [ ! -x "$program" ]; then
    echo "cli_lines.sh: no $program (build with 'bash build.sh build', or pass BUILD_DIR)" >&2
    exit 2
  fi
done
tmp=${TMPDIR:-/tmp}

# The input of N records, made once.
input_of() {
  local file=$tmp/pipette_cli_lines_$1.jsonl
  [ -s "$file" ] || python3 "$here/gen_cli_lines.py" "$1" > "$file"
  echo "$file"
}

# The best of five runs of the command, in seconds (to the microsecond).
best_of_five() {
  local best="" t start end
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# One row: the name, the time, records per second, and the time against `base` (when given).
row() {
  awk -v name="$1" -v s="$2" -v n="$3" -v base="${4:-}" -v what="${5:-}" 'BEGIN {
    printf "  %-46s %7.3f s %11.0f records/s", name, s, (s > 0 ? n / s : 0)
    if (base != "" && base > 0) printf "   %5.2f x %s", s / base, what
    printf "\n" }'
}

if [ "$memory" -eq 1 ]; then
  # 2 GB of records: one block of 10,000 records repeated.
  big=$tmp/pipette_cli_lines_2gb.jsonl
  if [ ! -s "$big" ]; then
    block=$(input_of 10000)
    : > "$big"
    for _ in $(seq 1 8000); do cat "$block"; done >> "$big"
  fi
  echo "input: $big ($(du -h "$big" | cut -f1)), pipe: index:name | strtolower | md5"
  for jobs in 1 2 4 8 16; do
    kb=$( { /usr/bin/time -f %M "$pipette" -l -j "$jobs" -d "$big" 'index:name | strtolower | md5' \
      > /dev/null; } 2>&1 | tail -1 )
    awk -v j="$jobs" -v kb="$kb" 'BEGIN { printf "  -j %-3d peak memory %6.1f MB\n", j, kb / 1024 }'
  done
  exit 0
fi

if [ "$threads" -eq 1 ]; then
  n=${1:-4000000}
  file=$(input_of "$n")
  echo "input: $file ($n records)"
  for pipe in 'index:name | strtolower | md5' 'index:name | tolower'; do
    one=$(best_of_five "$pipette" -l -j 1 -d "$file" "$pipe")
    row "pipette -j 1 '$pipe'" "$one" "$n"
    eight=$(best_of_five "$pipette" -l -j 8 -d "$file" "$pipe")
    row "pipette -j 8" "$eight" "$n" "$one" "-j 1"
    awk -v one="$one" -v t="$eight" \
      'BEGIN { if (t > 0) printf "      speed-up %.2f, %.2f of linear\n", one / t, one / t / 8 }'
  done
  exit 0
fi

counts=("$@")
if [ ${#counts[@]} -eq 0 ]; then counts=(1000000 4000000); fi
lower='index:name | tolower'
md5='index:name | strtolower | md5'
for n in "${counts[@]}"; do
  file=$(input_of "$n")
  echo "input: $file ($n records)"
  f=$(best_of_five "$floor" "$file")
  row "floor (tolower)" "$f" "$n"
  row "pipette -j 1 '$lower'" "$(best_of_five "$pipette" -l -j 1 -d "$file" "$lower")" "$n" "$f" \
    "the floor"
  f5=$(best_of_five "$floor" --md5 "$file")
  row "floor (md5)" "$f5" "$n"
  one=$(best_of_five "$pipette" -l -j 1 -d "$file" "$md5")
  row "pipette -j 1 '$md5'" "$one" "$n" "$f5" "the floor"
  for jobs in 2 4 8; do
    t=$(best_of_five "$pipette" -l -j "$jobs" -d "$file" "$md5")
    row "pipette -j $jobs (md5 pipe)" "$t" "$n" "$one" "-j 1"
    awk -v one="$one" -v t="$t" -v j="$jobs" \
      'BEGIN { if (t > 0) printf "      speed-up %.2f, %.2f of linear\n", one / t, one / t / j }'
  done
  fs=$(best_of_five "$floor" --md5 --set "$file")
  row "floor (md5, added as h)" "$fs" "$n"
  set1=$(best_of_five "$pipette" -l -j 1 --set "h=$md5" "$file")
  row "pipette -j 1 --set 'h=<md5 pipe>'" "$set1" "$n" "$fs" "the floor"
  row "" "$set1" "$n" "$one" "the md5 pipe alone"
  awk -v s="$set1" -v p="$one" -v n="$n" \
    'BEGIN { printf "      the splice: %+.0f ns per record\n", (s - p) / n * 1e9 }'
  set8=$(best_of_five "$pipette" -l -j 8 --set "h=$md5" "$file")
  row "pipette -j 8 --set 'h=<md5 pipe>'" "$set8" "$n" "$set1" "-j 1"
  for test in 'index:n | eq:7' 'index:n | isnull | not'; do
    alone=$(best_of_five "$pipette" -l -j 1 "$test" "$file")
    row "pipette -j 1 '$test'" "$alone" "$n"
    where=$(best_of_five "$pipette" -l -j 1 --where "$test" "$file")
    row "pipette -j 1 --where '$test'" "$where" "$n" "$alone" "the pipe"
  done
  both=$(best_of_five "$pipette" -l -j 1 --where 'index:n | isnull | not' --set "h=$md5" "$file")
  row "pipette -j 1 --where (all kept) --set" "$both" "$n" "$set1" "--set alone"
done
