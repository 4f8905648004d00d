#!/usr/bin/env bash
# The SQLite extension against SQLite's own JSON functions doing the same job, in one run:
#
#   bash bench/sqlite.sh [BUILD_DIR] [ROWS] [REPETITIONS]    (defaults build/release 1000000 5)
#
# Builds a database of ROWS JSON records in a temporary directory, then times each query by
# turns (pipette's first, SQLite's next, REPETITIONS times) in one sqlite3 process per run, and
# prints each one's median wall time and the ratio of pipette's to SQLite's. The queries sum the
# lengths of what they make, so that every row is evaluated and nothing is printed per row.
set -euo pipefail
build=${1:-build/release}
rows=${2:-1000000}
repetitions=${3:-5}
extension=$build/extensions/sqlite/pipette
[ -e "$extension.so" ] || { echo "sqlite.sh: no $extension.so; build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/docs.db

sqlite3 "$db" "CREATE TABLE docs(doc TEXT);
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < $rows)
INSERT INTO docs SELECT json_object('id', n, 'name', 'Name ' || n || ' ' || upper(hex(randomblob(4))),
  'city', CASE n % 3 WHEN 0 THEN 'Paris' WHEN 1 THEN 'Lyon' ELSE 'Nice' END,
  'score', n / 7.0, 'tags', json_array('a', 'b', n % 10)) FROM k;"
bytes=$(sqlite3 "$db" "SELECT sum(length(doc)) FROM docs")
echo "sqlite.sh: $rows records, $bytes bytes of JSON, $(sqlite3 --version | cut -d' ' -f1) shell"

# pairs: a name, pipette's query and SQLite's, over the same rows.
pairs=(
  "index:name | tolower"
  "SELECT sum(length(pipette('index:name | tolower', doc))) FROM docs"
  "SELECT sum(length(lower(json_extract(doc, '\$.name')))) FROM docs"
  "index:city"
  "SELECT sum(length(pipette('index:city', doc))) FROM docs"
  "SELECT sum(length(json_extract(doc, '\$.city'))) FROM docs"
)

# The wall time of one query, in seconds.
time_query() {
  local start end
  start=$(date +%s%N)
  sqlite3 -cmd ".load $extension" "$db" "$1" >/dev/null
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-24s %12s %12s %8s\n' "pipe" "pipette s" "SQLite s" "ratio"
for ((i = 0; i < ${#pairs[@]}; i += 3)); do
  name=${pairs[i]}
  ours=()
  theirs=()
  # Both answers agree before anything is timed.
  a=$(sqlite3 -cmd ".load $extension" "$db" "${pairs[i + 1]}")
  b=$(sqlite3 -cmd ".load $extension" "$db" "${pairs[i + 2]}")
  [ "$a" = "$b" ] || { echo "sqlite.sh: $name: pipette gives $a, SQLite $b" >&2; exit 1; }
  for ((r = 0; r < repetitions; ++r)); do
    ours+=("$(time_query "${pairs[i + 1]}")")
    theirs+=("$(time_query "${pairs[i + 2]}")")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  t=$(printf '%s\n' "${theirs[@]}" | median)
  awk -v n="$name" -v o="$o" -v t="$t" 'BEGIN { printf "%-24s %12.3f %12.3f %8.2f\n", n, o, t, o / t }'
done
