#!/usr/bin/env bash
# The SQLite extension through the sqlite3 shell, loaded with .load as its users load it.
#
#   bash tests/sqlite/shell_test.sh SHELL EXTENSION   SHELL: the sqlite3 program; EXTENSION: the
#                                                     built module, without ".so"
#
# Each check runs the shell over a database of this run's own, with the JSON rows below, and
# compares what it prints (list mode, NULL shown as NULL) or the error it reports.
set -euo pipefail
shell=${1:?usage: shell_test.sh SHELL EXTENSION}
extension=${2:?usage: shell_test.sh SHELL EXTENSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$work/docs.db
failures=0

sql() {
  "$shell" -bail -batch -cmd ".load $extension" -cmd ".nullvalue NULL" "$db" "$@"
}

# check NAME SQL EXPECTED: the shell prints EXPECTED for SQL.
check() {
  local out
  if ! out=$(sql "$2" 2>&1); then out="(failed) $out"; fi
  if [ "$out" != "$3" ]; then
    printf 'FAIL %s\n  sql:      %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$out" "$3" >&2
    failures=$((failures + 1))
  fi
}

# check_contains NAME SQL TEXT: what the shell prints for SQL holds TEXT.
check_contains() {
  local out
  if ! out=$(sql "$2" 2>&1) || [[ "$out" != *"$3"* ]]; then
    printf 'FAIL %s\n  sql:      %s\n  got:      %s\n  expected: %s in it\n' "$1" "$2" "$out" "$3" >&2
    failures=$((failures + 1))
  fi
}

# check_error NAME SQL MESSAGE: SQL fails, and the shell's error ends with MESSAGE.
check_error() {
  local out status=0
  out=$(sql "$2" 2>&1) || status=$?
  if [ "$status" -eq 0 ] || [[ "$out" != *"$3" ]]; then
    printf 'FAIL %s\n  sql:      %s\n  got:      %s (status %d)\n  expected: an error ending in %s\n' \
      "$1" "$2" "$out" "$status" "$3" >&2
    failures=$((failures + 1))
  fi
}

sql "CREATE TABLE docs(id INTEGER PRIMARY KEY, doc TEXT);
INSERT INTO docs(doc) VALUES
  ('{\"name\":\"AtEst\",\"city\":\"Paris\",\"age\":31,\"tags\":[\"a\",\"b\"]}'),
  ('{\"name\":\"Bob\",\"city\":\"PARIS\",\"age\":45,\"tags\":[]}'),
  ('{\"name\":\"Carla\",\"city\":\"Lyon\",\"age\":27}'),
  ('{\"city\":\"lyon\",\"age\":60,\"tags\":[\"c\"]}');"

# Rows of JSON, WHERE, GROUP BY over a derived value.
check rows "SELECT id, pipette('index:name', doc), pipette('index:city | tolower', doc) FROM docs ORDER BY id" \
  "1|AtEst|paris
2|Bob|paris
3|Carla|lyon
4|NULL|lyon"
check where "SELECT id FROM docs WHERE pipette('index:city | tolower', doc) = 'paris' ORDER BY id" \
  "1
2"
check where_number "SELECT id FROM docs WHERE pipette('index:age', doc) > 40 ORDER BY id" \
  "2
4"
check group_by "SELECT pipette('index:city | tolower', doc) AS city, count(*), sum(pipette('index:age', doc))
  FROM docs GROUP BY city ORDER BY city" \
  "lyon|2|87
paris|2|76"

# An index on the expression: the function is deterministic, so SQLite builds it and uses it.
check index_is_used "CREATE INDEX docs_city ON docs(pipette('index:city | tolower', doc));
  SELECT id FROM docs WHERE pipette('index:city | tolower', doc) = 'lyon' ORDER BY id" \
  "3
4"
check_contains index_plan \
  "EXPLAIN QUERY PLAN SELECT id FROM docs WHERE pipette('index:city | tolower', doc) = 'lyon'" \
  "USING INDEX docs_city"
# Innocuous: a view over the functions reads with an untrusted schema too.
check innocuous "CREATE VIEW cities AS SELECT pipette('index:city | toupper', doc) AS city FROM docs;
  PRAGMA trusted_schema = OFF; SELECT DISTINCT city FROM cities ORDER BY city" \
  "LYON
PARIS"

# SQL values by kind; lists and maps are JSON that SQLite's JSON functions read as JSON.
check kinds "SELECT typeof(pipette('index:age', doc)), typeof(pipette('index:name', doc)),
  typeof(pipette('static:1.5 | tofloat', NULL)), pipette('static:a | eq:a', NULL),
  typeof(pipette('static:/w== | base64decode', NULL)), hex(pipette('static:/w== | base64decode', NULL)),
  pipette('static:-7 | tointeger', NULL), pipette('index:n', '{\"n\":1e300}')
  FROM docs WHERE id = 1" \
  "integer|text|real|1|blob|FF|-7|1.0e+300"
check json_subtype "SELECT pipette('index:tags', doc), json_type(pipette('index:tags', doc)),
  json_array(pipette('index:tags', doc)), json_extract(pipette('index:m', '{\"m\":{\"a\":{\"b\":[7]}}}'), '\$.a.b[0]')
  FROM docs WHERE id = 1" \
  '["a","b"]|array|[["a","b"]]|7'

# NULL inputs: a NULL pipe gives NULL, a NULL record is the empty dataset.
check null_inputs "SELECT pipette(NULL, doc), pipette('static:x', NULL), pipette('index:name', NULL),
  pipette_check(NULL), pipette_lenient(NULL, NULL) FROM docs WHERE id = 1" \
  "NULL|x|NULL|NULL|NULL"
# A failed lookup is no error.
check missing_member "SELECT pipette('index:missing | isnull', '{}'), pipette('index:missing', '{}') IS NULL" \
  "1|1"

# Invalid JSON, a bad pipe, an evaluation error: SQL errors naming the message and the command.
check_error invalid_json "SELECT pipette('index:name', '{\"name\": ')" \
  "pipette: json: unexpected end of input at offset 9"
check_error not_an_object "SELECT pipette('index:name', '[1]')" \
  "pipette: json: top-level value is not an object at offset 0"
check_error bad_pipe "SELECT pipette('index:name | strtolowr', doc) FROM docs" \
  "pipette: command 2: unknown command 'strtolowr'; did you mean 'strtolower'?"
check_error evaluation_error "SELECT pipette('index:age | strtoupper', doc) FROM docs WHERE id = 1" \
  "pipette: command 2: strtoupper is not a valid command for value of type integer (31)"
check check "SELECT pipette_check('index:name | tolower'), pipette_check('static:a | strtolowr | add:-3')" \
  "NULL|command 2: error: unknown command 'strtolowr'; did you mean 'strtolower'?
command 3: error: numbers carry no sign: '-3' reads as the word '-' and the number 3; to subtract 3, write 'subtract:3'"

# Lenient: as Transform reads the text (md55 runs md5), without compiling.
# pipette, pipette_check and pipette_each compile against the extra commands; pipette_builtin
# against the built-in ones alone.
check extras "SELECT pipette('index:ms | >= 1000', '{\"ms\":1500}'), pipette('index:level | ?? unknown', '{}'),
  pipette_check('index:ms | >= 1000'), (SELECT count(*) FROM pipette_each('@a.b', '{\"a\":{\"b\":[1,2]}}'))" \
  "1|unknown|NULL|2"
check_error builtin_alone "SELECT pipette_builtin('index:ms | >= 1000', '{\"ms\":1500}')" \
  "unknown command '>='"
check builtin_same "SELECT pipette_builtin('index:name | tolower', '{\"name\":\"AtEst\"}')" "atest"

check lenient "SELECT pipette_lenient('index:name | md55', '{\"name\":\"a\"}')" \
  "0cc175b9c0f1b6a831c399e269772661"

# A record of 10 MB: its member read, and its big string measured.
check big_record "WITH big(doc) AS (SELECT '{\"pad\":\"' || hex(zeroblob(5000000)) || '\",\"name\":\"Zed\"}')
  SELECT length(doc), pipette('index:name | tolower', doc), pipette('index:pad | length', doc) FROM big" \
  "10000023|zed|10000000"

# pipette_each: a row per element of a list result, joined with the table.
check each "SELECT d.id, e.key, e.value FROM docs AS d, pipette_each('index:tags', d.doc) AS e ORDER BY d.id, e.key" \
  "1|0|a
1|1|b
4|0|c"
check each_kinds "SELECT key, value, typeof(value) FROM pipette_each('index:x', '{\"x\":[1,\"b\",[3],null,2.5]}');
  SELECT key, value FROM pipette_each('static:abc', NULL);
  SELECT count(*) FROM pipette_each('index:none', '{}')" \
  "0|1|integer
1|b|text
2|[3]|text
3|NULL|null
4|2.5|real
NULL|abc
0"
check_error each_bad_pipe "SELECT * FROM pipette_each('index:x | strtolowr', '{}')" \
  "pipette: command 2: unknown command 'strtolowr'; did you mean 'strtolower'?"

if [ "$failures" -ne 0 ]; then
  echo "shell_test: $failures checks failed" >&2
  exit 1
fi
echo "shell_test: every check passed"
