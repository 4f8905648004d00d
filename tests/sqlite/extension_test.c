/* The SQLite extension inside a program that links SQLite and registers the extension itself
 * (the sanitizer builds run this one, since the sqlite3 shell cannot load an instrumented
 * module): a constant pipe compiled once per statement, shown by counting the calls of
 * pipette_compile; SQL values by kind; errors; the table pipette_each; and SQLite's allocations
 * failing one at a time, each giving SQLITE_NOMEM or the right answer. */
#include <sqlite3ext.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pipette/capi/pipette.h"

int sqlite3_pipette_init(sqlite3* db, char** error, const sqlite3_api_routines* api);

static int failures = 0;

/* ---- Counting compilations: the link wraps the extension's calls of pipette_compile. -------- */

static long compilations = 0;

int __real_pipette_compile(const pipette_commands* commands, const char* text, size_t length,
                           pipette_pipe** pipe, pipette_diagnostics** diagnostics);

int __wrap_pipette_compile(const pipette_commands* commands, const char* text, size_t length,
                           pipette_pipe** pipe, pipette_diagnostics** diagnostics) {
  ++compilations;
  return __real_pipette_compile(commands, text, length, pipe, diagnostics);
}

/* ---- SQLite's allocations, made to fail one at a time. ----------------------------------- */

static sqlite3_mem_methods systemMethods;
static long allocationsUntilFault = -1; /* -1: none fails */
static int faultHappened = 0;

static int faultNow(void) {
  if (allocationsUntilFault < 0) return 0;
  if (allocationsUntilFault-- > 0) return 0;
  faultHappened = 1;
  return 1;
}

static void* faultyMalloc(int size) {
  return faultNow() ? NULL : systemMethods.xMalloc(size);
}

static void* faultyRealloc(void* old, int size) {
  return faultNow() ? NULL : systemMethods.xRealloc(old, size);
}

static void installFaultyAllocator(void) {
  sqlite3_config(SQLITE_CONFIG_GETMALLOC, &systemMethods);
  static sqlite3_mem_methods faulty;
  faulty = systemMethods;
  faulty.xMalloc = faultyMalloc;
  faulty.xRealloc = faultyRealloc;
  sqlite3_config(SQLITE_CONFIG_MALLOC, &faulty);
}

#ifdef PIPETTE_TEST_ALLOCATION_HOOK
/* The library's allocations (fault_shim.cpp): the one after `allocations` more fails. */
void pipetteTestFailAfter(uint64_t allocations);
/* None fails any more; 1 iff one was made to fail since pipetteTestFailAfter. */
int pipetteTestDisarm(void);
#endif

/* ---- Running SQL ------------------------------------------------------------------------- */

/* Appends `text` to the growing output. */
static void append(char** out, size_t* length, const char* text, size_t size) {
  char* grown = realloc(*out, *length + size + 1);
  if (grown == NULL) abort();
  memcpy(grown + *length, text, size);
  *length += size;
  grown[*length] = '\0';
  *out = grown;
}

/* What `sql` (one statement) gives: its rows, a line each, columns joined by "|", NULL as NULL,
 * a BLOB as x'HEX'; or "error N: MESSAGE" with SQLite's code. The caller frees it. */
static char* run(sqlite3* db, const char* sql) {
  char* out = malloc(1);
  size_t length = 0;
  if (out == NULL) abort();
  out[0] = '\0';
  sqlite3_stmt* statement = NULL;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, NULL);
  while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
    rc = SQLITE_OK;
    if (length > 0) append(&out, &length, "\n", 1);
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      if (i > 0) append(&out, &length, "|", 1);
      const int type = sqlite3_column_type(statement, i);
      if (type == SQLITE_NULL) {
        append(&out, &length, "NULL", 4);
      } else if (type == SQLITE_BLOB) {
        const unsigned char* bytes = sqlite3_column_blob(statement, i);
        const int size = sqlite3_column_bytes(statement, i);
        append(&out, &length, "x'", 2);
        for (int k = 0; k < size; ++k) {
          char hex[3];
          snprintf(hex, sizeof hex, "%02X", bytes[k]);
          append(&out, &length, hex, 2);
        }
        append(&out, &length, "'", 1);
      } else {
        const char* text = (const char*)sqlite3_column_text(statement, i);
        if (text == NULL) {
          rc = SQLITE_NOMEM;
          break;
        }
        append(&out, &length, text, (size_t)sqlite3_column_bytes(statement, i));
      }
    }
    if (rc == SQLITE_NOMEM) break;
  }
  if (rc != SQLITE_DONE && rc != SQLITE_OK) {
    char error[4096];
    snprintf(error, sizeof error, "error %d: %s", rc & 0xff, sqlite3_errmsg(db));
    out[0] = '\0';
    length = 0;
    append(&out, &length, error, strlen(error));
  }
  sqlite3_finalize(statement);
  return out;
}

static void expect(sqlite3* db, const char* sql, const char* expected) {
  char* got = run(db, sql);
  if (strcmp(got, expected) != 0) {
    fprintf(stderr, "FAIL %s\n  got:      %s\n  expected: %s\n", sql, got, expected);
    ++failures;
  }
  free(got);
}

static sqlite3* openWithExtension(void) {
  sqlite3* db = NULL;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    fprintf(stderr, "cannot open a database: %s\n", sqlite3_errmsg(db));
    exit(1);
  }
  if (sqlite3_pipette_init(db, NULL, NULL) != SQLITE_OK) {
    fprintf(stderr, "cannot register the extension: %s\n", sqlite3_errmsg(db));
    exit(1);
  }
  return db;
}

/* A table of `rows` JSON records {"name":"NameK","tags":["K"]}, K from 1. */
static void fillDocs(sqlite3* db, int rows) {
  char sql[512];
  snprintf(sql, sizeof sql,
           "CREATE TABLE docs AS WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
           "WHERE n < %d) SELECT n AS id, json_object('name', 'Name' || n, 'tags', "
           "json_array(n)) AS doc FROM k",
           rows);
  expect(db, sql, "");
}

/* ---- The behaviours ---------------------------------------------------------------------- */

static void compilesOncePerStatement(void) {
  static const struct {
    const char* sql;
    const char* expected;
    long compilations;
  } cases[] = {
      /* A literal pipe over a thousand rows: one compilation. */
      {"SELECT count(DISTINCT pipette('index:name | tolower', doc)) FROM docs", "1000", 1},
      /* In WHERE and in the result list: one for each place the pipe is written. */
      {"SELECT pipette('index:name | toupper', doc) FROM docs "
       "WHERE pipette('index:name | tolower', doc) = 'name7'",
       "NAME7", 2},
      /* pipette_each joined with the table: its cursor keeps the pipe across the rows. */
      {"SELECT sum(e.value) FROM docs AS d, pipette_each('index:tags', d.doc) AS e", "500500", 1},
      /* A pipe that differs per row is compiled for each row, and each row gets its own. */
      {"SELECT group_concat(pipette(CASE WHEN id % 2 THEN 'index:name | toupper' "
       "ELSE 'index:name | tolower' END, doc), ',') FROM docs WHERE id <= 4",
       "NAME1,name2,NAME3,name4", 4},
  };
  sqlite3* db = openWithExtension();
  fillDocs(db, 1000);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    compilations = 0;
    expect(db, cases[i].sql, cases[i].expected);
    if (compilations != cases[i].compilations) {
      fprintf(stderr, "FAIL %s\n  compiled %ld times, expected %ld\n", cases[i].sql, compilations,
              cases[i].compilations);
      ++failures;
    }
  }

  /* A prepared statement with the pipe bound as a parameter, run twice over the table: once per
   * run, since SQLite drops the auxiliary data when the statement is reset. */
  sqlite3_stmt* statement = NULL;
  sqlite3_prepare_v2(db, "SELECT count(pipette(?1, doc)) FROM docs", -1, &statement, NULL);
  sqlite3_bind_text(statement, 1, "index:name | tolower", -1, SQLITE_STATIC);
  compilations = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_int(statement, 0) != 1000) {
      fprintf(stderr, "FAIL the bound pipe, pass %d: %s\n", pass, sqlite3_errmsg(db));
      ++failures;
    }
    sqlite3_reset(statement);
  }
  if (compilations > 2) {
    fprintf(stderr, "FAIL the bound pipe compiled %ld times over two runs\n", compilations);
    ++failures;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

static void givesSqlValuesByKind(void) {
  static const char* const cases[][2] = {
      {"SELECT pipette('index:n', '{\"n\":-42}'), typeof(pipette('index:n', '{\"n\":-42}'))",
       "-42|integer"},
      {"SELECT pipette('index:x', '{\"x\":2.5}'), pipette('static:a | eq:b', NULL)", "2.5|0"},
      {"SELECT pipette('index:s', '{\"s\":\"h\\u00e9\"}'), pipette('static:/w== | base64decode', "
       "NULL)",
       "hé|x'FF'"},
      {"SELECT pipette('index:m', '{\"m\":{\"b\":[1,{\"c\":null}],\"a\":true}}')",
       "{\"a\":true,\"b\":[1,{\"c\":null}]}"},
      {"SELECT json_extract(pipette('index:m', '{\"m\":{\"b\":[1,{\"c\":7}]}}'), '$.b[1].c'), "
       "json_type(pipette('static:a,b | split:,', NULL)), "
       "json_array(pipette('static:a,b | split:,', NULL))",
       "7|array|[[\"a\",\"b\"]]"},
      {"SELECT pipette('index:missing', '{}'), pipette(NULL, '{}'), pipette('static:x', NULL)",
       "NULL|NULL|x"},
      {"SELECT pipette_lenient('index:name | md55', '{\"name\":\"a\"}'), "
       "pipette_lenient('index:missing', NULL)",
       "0cc175b9c0f1b6a831c399e269772661|NULL"},
      {"SELECT pipette_check('index:a | tolower'), pipette_check(NULL)", "NULL|NULL"},
      {"SELECT pipette_check('index:a | tolowr')",
       "command 2: error: unknown command 'tolowr'; did you mean 'tolower'?"},
      {"SELECT key, value FROM pipette_each('index:x', '{\"x\":[true,\"b\",{\"c\":1}]}')",
       "0|1\n1|b\n2|{\"c\":1}"},
      {"SELECT key, value FROM pipette_each('static:one', NULL)", "NULL|one"},
      {"SELECT count(*) FROM pipette_each('index:missing', '{}'), pipette_each(NULL, NULL)", "0"},
      /* A record of 10 MB. */
      {"WITH big(doc) AS (SELECT '{\"pad\":\"' || hex(zeroblob(5000000)) || '\",\"n\":\"Zed\"}') "
       "SELECT pipette('index:n | tolower', doc), pipette('index:pad | length', doc), "
       "length(pipette('index:pad', doc)) FROM big",
       "zed|10000000|10000000"},
  };
  sqlite3* db = openWithExtension();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) expect(db, cases[i][0], cases[i][1]);
  sqlite3_close(db);
}

static void reportsErrors(void) {
  static const char* const cases[][2] = {
      {"SELECT pipette('index:a | tolowr', NULL)",
       "error 1: pipette: command 2: unknown command 'tolowr'; did you mean 'tolower'?"},
      {"SELECT pipette('index:n | toupper', '{\"n\":1}')",
       "error 1: pipette: command 2: toupper is not a valid command for value of type integer (1)"},
      {"SELECT pipette('index:n', '{\"n\":')",
       "error 1: pipette: json: unexpected end of input at offset 5"},
      {"SELECT pipette_lenient('index:n | toupper', '{\"n\":1}')",
       "error 1: pipette: toupper is not a valid command for value of type integer (1)"},
      {"SELECT * FROM pipette_each('index:a | tolowr', NULL)",
       "error 1: pipette: command 2: unknown command 'tolowr'; did you mean 'tolower'?"},
      {"SELECT * FROM pipette_each('index:n', '[1]')",
       "error 1: pipette: json: top-level value is not an object at offset 0"},
      {"SELECT * FROM pipette_each", "error 1: pipette_each: the pipe argument is missing"},
  };
  sqlite3* db = openWithExtension();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) expect(db, cases[i][0], cases[i][1]);
  sqlite3_close(db);
}

/* Statements whose allocations are made to fail, one at a time. */
static const char* const faultCases[][2] = {
    {"SELECT pipette('index:a | toupper', '{\"a\":\"x\"}')", "X"},
    {"SELECT pipette('index:m', '{\"m\":[1,2]}')", "[1,2]"},
    {"SELECT pipette_check('index:a | tolowr | add:-3')",
     "command 2: error: unknown command 'tolowr'; did you mean 'tolower'?\ncommand 3: error: "
     "numbers carry no sign: '-3' reads as the word '-' and the number 3; to subtract 3, write "
     "'subtract:3'"},
    {"SELECT pipette('index:a | tolowr', NULL)",
     "error 1: pipette: command 2: unknown command 'tolowr'; did you mean 'tolower'?"},
    {"SELECT pipette_lenient('index:a | md55', '{\"a\":\"a\"}')",
     "0cc175b9c0f1b6a831c399e269772661"},
    {"SELECT group_concat(value) FROM pipette_each('index:x', '{\"x\":[1,\"b\"]}')", "1,b"},
};

/* Whether `got` is right for the statement `index` run with an allocation failing: its answer,
 * or SQLITE_NOMEM. One exception is SQLite's own: sqlite3_result_error copies the message and,
 * finding no memory for the copy, keeps the error without it ("SQL logic error"). */
static int fineUnderFault(size_t index, const char* got) {
  const char* expected = faultCases[index][1];
  const int lostMessage =
      strncmp(expected, "error 1: ", 9) == 0 && strcmp(got, "error 1: SQL logic error") == 0;
  return strcmp(got, expected) == 0 || strncmp(got, "error 7: ", 9) == 0 || lostMessage;
}

enum Allocator { kSqlite, kLibrary };

/* Runs statement `index` with allocation `k` of `allocator` failing; returns whether one
 * failed, and counts a wrong outcome. */
static int runWithFault(size_t index, enum Allocator allocator, long k) {
  sqlite3* db = openWithExtension();
  int failed = 0;
  char* got = NULL;
  if (allocator == kSqlite) {
    faultHappened = 0;
    allocationsUntilFault = k;
    got = run(db, faultCases[index][0]);
    allocationsUntilFault = -1;
    failed = faultHappened;
  } else {
#ifdef PIPETTE_TEST_ALLOCATION_HOOK
    pipetteTestFailAfter((uint64_t)k);
    got = run(db, faultCases[index][0]);
    failed = pipetteTestDisarm();
#endif
  }
  if (got != NULL && !fineUnderFault(index, got)) {
    fprintf(stderr, "FAIL %s with %s allocation %ld failing\n  got:      %s\n  expected: %s\n",
            faultCases[index][0], allocator == kSqlite ? "SQLite's" : "the library's", k, got,
            faultCases[index][1]);
    ++failures;
    failed = 0; /* no further k */
  }
  free(got);
  sqlite3_close(db);
  return failed;
}

/* Every statement with SQLite's k-th allocation failing, and then the library's, for every k
 * until none is reached: each gives its answer or SQLITE_NOMEM, never another error, a wrong
 * answer, a leak or a crash. */
static void survivesFailingAllocations(void) {
  for (size_t i = 0; i < sizeof faultCases / sizeof faultCases[0]; ++i) {
    for (long k = 0; k < 100000 && runWithFault(i, kSqlite, k); ++k) {
    }
#ifdef PIPETTE_TEST_ALLOCATION_HOOK
    for (long k = 0; k < 100000 && runWithFault(i, kLibrary, k); ++k) {
    }
#endif
  }
}

int main(void) {
  installFaultyAllocator();
  compilesOncePerStatement();
  givesSqlValuesByKind();
  reportsErrors();
  survivesFailingAllocations();
  if (failures != 0) {
    fprintf(stderr, "extension_test: %d checks failed\n", failures);
    return 1;
  }
  return 0;
}
