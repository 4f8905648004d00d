/* pipette_sqlite.c: pipes inside SQLite, a loadable extension on pipette's C interface.
 *
 *   sqlite> .load lib/pipette/sqlite/pipette
 *   sqlite> SELECT pipette('index:name | tolower', '{"name":"AtEst"}');
 *   atest
 *
 * SQL functions, each deterministic and innocuous (no side effects, safe in views, triggers,
 * CHECK constraints and indexes on expressions):
 *
 *   pipette(PIPE, JSON)          the compiled PIPE over the JSON object in JSON, whose members it
 *                                reads with index; a NULL JSON is the empty dataset
 *   pipette_builtin(PIPE, JSON)  the same, with PIPE compiled against the built-in commands alone
 *   pipette_lenient(PIPE, JSON)  the same, evaluated as the library's Transform evaluates it:
 *                                not compiled, every text accepted as the lexer reads it
 *   pipette_check(PIPE)          NULL for a pipe that compiles, else its diagnostics, one a line
 *   pipette_each(PIPE, JSON)     a table of the result: a row (key, value) per element of a list,
 *                                one row (NULL, value) for another value, none for nil
 *
 * A value becomes the SQL value of its kind: a boolean or an integer an INTEGER (an unsigned one
 * above the INTEGER range the TEXT of its digits, exact), a float a REAL, a string TEXT (a BLOB
 * when its bytes are not UTF-8), nil NULL, a list or a map its JSON text with SQLite's JSON
 * subtype, so that json_extract and the other JSON functions read it as JSON. A NULL PIPE gives
 * NULL (and no rows).
 *
 * A pipe that does not compile and an evaluation that fails are SQL errors, "pipette: command K:
 * MESSAGE" (without "command K: " for an error in no one command, such as JSON that does not
 * decode); a failed index lookup is not an error: it gives nil. Memory running out is
 * SQLITE_NOMEM, a result past the size limit SQLITE_TOOBIG.
 *
 * pipette, pipette_check and pipette_each compile against the extra commands (the built-in ones
 * and the extras: `??`, `>=`, `@PATH`, ...), as the pipette tool does by default; pipette_builtin
 * against the built-in commands alone (the tool's --builtin-only). pipette_lenient takes no set:
 * it evaluates as Transform does.
 *
 * A constant PIPE is compiled once per statement: the compiled pipe is kept as the argument's
 * auxiliary data, and pipette_each keeps the last pipe it compiled in its cursor.
 */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "pipette/capi/pipette.h"

#if SQLITE_VERSION_NUMBER < 3031000
#error "the extension needs SQLite 3.31 or later (SQLITE_INNOCUOUS)"
#endif

/* The subtype that marks a text as JSON for SQLite's own JSON functions ('J'). */
enum { kJsonSubtype = 74 };

/* ---- Values ---------------------------------------------------------------------------- */

/* True iff the bytes are well-formed UTF-8: no stray continuation byte, no overlong form, no
 * surrogate, nothing past U+10FFFF. */
static int isUtf8(const unsigned char* bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t size = 0;
    unsigned char low = 0x80; /* the range of the byte after the lead */
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      size = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      size = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return 0;
    }
    if (length - i < size) return 0;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
    for (size_t k = 2; k < size; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
    }
    i += size;
  }
  return 1;
}

/* A string value: TEXT when it is UTF-8, else a BLOB of its bytes. */
static void setString(sqlite3_context* context, pipette_result* result) {
  size_t length = 0;
  const char* text = pipette_result_text(result, &length);
  if (text == NULL) {
    sqlite3_result_error_nomem(context);
  } else if (isUtf8((const unsigned char*)text, length)) {
    sqlite3_result_text64(context, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    sqlite3_result_blob64(context, text, length, SQLITE_TRANSIENT);
  }
}

/* An unsigned integer: an INTEGER when it fits, else the TEXT of its digits. */
static void setUnsigned(sqlite3_context* context, uint64_t value) {
  if (value <= (uint64_t)INT64_MAX) {
    sqlite3_result_int64(context, (sqlite3_int64)value);
    return;
  }
  char digits[24];
  size_t start = sizeof digits;
  do {
    digits[--start] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  sqlite3_result_text(context, digits + start, (int)(sizeof digits - start), SQLITE_TRANSIENT);
}

/* A list or a map: its JSON text with the JSON subtype. */
static void setJson(sqlite3_context* context, pipette_result* result) {
  const char* json = NULL;
  size_t length = 0;
  const int code = pipette_result_json(result, &json, &length);
  if (code == PIPETTE_OUT_OF_MEMORY) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (code != PIPETTE_OK) {
    char* message =
        sqlite3_mprintf("pipette: the result has no JSON form (%s)", pipette_code_name(code));
    if (message == NULL) {
      sqlite3_result_error_nomem(context);
      return;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
    return;
  }
  sqlite3_result_text64(context, json, length, SQLITE_TRANSIENT, SQLITE_UTF8);
  sqlite3_result_subtype(context, kJsonSubtype);
}

/* The value of a successful result as the SQL value of its kind. */
static void setValue(sqlite3_context* context, pipette_result* result) {
  const int kind = pipette_result_kind(result);
  switch (kind) {
    case PIPETTE_KIND_NIL:
      sqlite3_result_null(context);
      return;
    case PIPETTE_KIND_BOOL: {
      int value = 0;
      (void)pipette_result_bool(result, &value);
      sqlite3_result_int(context, value);
      return;
    }
    case PIPETTE_KIND_INT:
    case PIPETTE_KIND_INT8:
    case PIPETTE_KIND_INT16:
    case PIPETTE_KIND_INT32:
    case PIPETTE_KIND_INT64: {
      int64_t value = 0;
      (void)pipette_result_int64(result, &value);
      sqlite3_result_int64(context, value);
      return;
    }
    case PIPETTE_KIND_UINT:
    case PIPETTE_KIND_UINT8:
    case PIPETTE_KIND_UINT16:
    case PIPETTE_KIND_UINT32:
    case PIPETTE_KIND_UINT64: {
      uint64_t value = 0;
      (void)pipette_result_uint64(result, &value);
      setUnsigned(context, value);
      return;
    }
    case PIPETTE_KIND_FLOAT32:
    case PIPETTE_KIND_FLOAT64: {
      double value = 0;
      (void)pipette_result_double(result, &value);
      sqlite3_result_double(context, value);
      return;
    }
    case PIPETTE_KIND_STRING:
    case PIPETTE_KIND_OTHER: /* a C++ caller's value: its text form */
      setString(context, result);
      return;
    default: /* the lists and the maps */
      setJson(context, result);
      return;
  }
}

/* ---- Errors ---------------------------------------------------------------------------- */

/* "pipette: command K: MESSAGE", or "pipette: MESSAGE" for command 0; NULL when memory ran out.
 * The caller frees it with sqlite3_free. */
static char* errorText(size_t command, const char* message, size_t length) {
  const int shown = length > 1000000 ? 1000000 : (int)length;
  if (command == 0) return sqlite3_mprintf("pipette: %.*s", shown, message);
  return sqlite3_mprintf("pipette: command %llu: %.*s", (unsigned long long)command, shown,
                         message);
}

/* The error of a pipe that did not compile: its first error diagnostic. */
static char* compileErrorText(const pipette_diagnostics* diagnostics) {
  const size_t count = pipette_diagnostics_count(diagnostics);
  for (size_t i = 0; i < count; ++i) {
    if (pipette_diagnostic_severity(diagnostics, i) != PIPETTE_SEVERITY_ERROR) continue;
    size_t length = 0;
    const char* message = pipette_diagnostic_message(diagnostics, i, &length);
    return errorText(pipette_diagnostic_command(diagnostics, i), message, length);
  }
  return sqlite3_mprintf("pipette: the pipe does not compile");
}

/* The error of a failed evaluation. */
static char* evaluationErrorText(const pipette_result* result) {
  size_t length = 0;
  const char* message = pipette_result_message(result, &length);
  return errorText(pipette_result_failed_command(result), message, length);
}

/* Sets `text` (made by one of the functions above, NULL when memory ran out) as the function's
 * error, with the SQLite code that fits `code`, and frees it. */
static void setError(sqlite3_context* context, int code, char* text) {
  if (code == PIPETTE_OUT_OF_MEMORY || text == NULL) {
    sqlite3_free(text);
    sqlite3_result_error_nomem(context);
    return;
  }
  sqlite3_result_error(context, text, -1);
  if (code == PIPETTE_RESULT_TOO_LARGE) sqlite3_result_error_code(context, SQLITE_TOOBIG);
  sqlite3_free(text);
}

/* ---- Arguments ------------------------------------------------------------------------- */

/* The bytes of a text argument (NULL with *length 0 for SQL NULL). Returns 0 when memory ran out
 * converting it to text. */
static int textOf(sqlite3_value* value, const char** text, size_t* length) {
  *text = NULL;
  *length = 0;
  if (sqlite3_value_type(value) == SQLITE_NULL) return 1;
  *text = (const char*)sqlite3_value_text(value);
  if (*text == NULL) return 0;
  *length = (size_t)sqlite3_value_bytes(value);
  return 1;
}

/* The extra commands' set, which pipette, pipette_check and pipette_each compile against. Sets
 * live for the whole process. */
static const pipette_commands* extraCommands(void) {
  static const char kName[] = "extras";
  return pipette_commands_find(kName, sizeof kName - 1);
}

/* The set a function was registered with (its user data). */
static const pipette_commands* commandsOf(sqlite3_context* context) {
  return (const pipette_commands*)sqlite3_user_data(context);
}

/* True iff `pipe` was compiled from exactly these bytes. */
static int compiledFrom(const pipette_pipe* pipe, const char* text, size_t length) {
  size_t compiledLength = 0;
  const char* compiled = pipette_pipe_text(pipe, &compiledLength);
  return compiledLength == length && (length == 0 || memcmp(compiled, text, length) == 0);
}

static void freePipe(void* pipe) {
  pipette_pipe_free((pipette_pipe*)pipe);
}

/* ---- pipette(PIPE, JSON), pipette_lenient(PIPE, JSON) ----------------------------------- */

static void pipetteFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  const char* text = NULL;
  size_t length = 0;
  const char* record = NULL;
  size_t recordLength = 0;
  if (!textOf(argv[0], &text, &length) || !textOf(argv[1], &record, &recordLength)) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (text == NULL) {
    sqlite3_result_null(context);
    return;
  }
  pipette_pipe* pipe = (pipette_pipe*)sqlite3_get_auxdata(context, 0);
  int compiledHere = 0;
  if (pipe == NULL || !compiledFrom(pipe, text, length)) {
    pipette_diagnostics* diagnostics = NULL;
    pipe = NULL;
    const int code = pipette_compile(commandsOf(context), text, length, &pipe, &diagnostics);
    if (code != PIPETTE_OK) {
      setError(context, code, diagnostics != NULL ? compileErrorText(diagnostics) : NULL);
      pipette_diagnostics_free(diagnostics);
      return;
    }
    pipette_diagnostics_free(diagnostics);
    compiledHere = 1;
  }
  pipette_result* result = NULL;
  const int code = pipette_evaluate_json(pipe, record, recordLength, &result);
  if (result == NULL) {
    sqlite3_result_error_nomem(context);
  } else if (code != PIPETTE_OK) {
    setError(context, code, evaluationErrorText(result));
  } else {
    setValue(context, result);
  }
  pipette_result_free(result);
  /* Kept for the statement's next row; SQLite frees it (at once, should it find no memory). */
  if (compiledHere) sqlite3_set_auxdata(context, 0, pipe, freePipe);
}

static void lenientFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  const char* text = NULL;
  size_t length = 0;
  const char* record = NULL;
  size_t recordLength = 0;
  if (!textOf(argv[0], &text, &length) || !textOf(argv[1], &record, &recordLength)) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (text == NULL) {
    sqlite3_result_null(context);
    return;
  }
  pipette_result* result = NULL;
  const int code = pipette_evaluate_json_lenient(text, length, record, recordLength, &result);
  if (result == NULL) {
    sqlite3_result_error_nomem(context);
  } else if (code != PIPETTE_OK) {
    setError(context, code, evaluationErrorText(result));
  } else {
    setValue(context, result);
  }
  pipette_result_free(result);
}

/* ---- pipette_check(PIPE) --------------------------------------------------------------- */

/* Every diagnostic, one a line: "command K: error: MESSAGE" ("error: MESSAGE" for command 0). */
static void appendDiagnostics(sqlite3_str* out, const pipette_diagnostics* diagnostics) {
  const size_t count = pipette_diagnostics_count(diagnostics);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) sqlite3_str_appendchar(out, 1, '\n');
    const size_t command = pipette_diagnostic_command(diagnostics, i);
    if (command != 0) sqlite3_str_appendf(out, "command %llu: ", (unsigned long long)command);
    const int isError = pipette_diagnostic_severity(diagnostics, i) == PIPETTE_SEVERITY_ERROR;
    sqlite3_str_appendall(out, isError ? "error: " : "warning: ");
    size_t length = 0;
    const char* message = pipette_diagnostic_message(diagnostics, i, &length);
    sqlite3_str_append(out, message, length > 1000000 ? 1000000 : (int)length);
  }
}

static void checkFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  (void)argc;
  const char* text = NULL;
  size_t length = 0;
  if (!textOf(argv[0], &text, &length)) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (text == NULL) {
    sqlite3_result_null(context);
    return;
  }
  pipette_pipe* pipe = NULL;
  pipette_diagnostics* diagnostics = NULL;
  const int code = pipette_compile(commandsOf(context), text, length, &pipe, &diagnostics);
  pipette_pipe_free(pipe);
  if (code == PIPETTE_OK) {
    sqlite3_result_null(context);
  } else if (code == PIPETTE_OUT_OF_MEMORY || diagnostics == NULL) {
    sqlite3_result_error_nomem(context);
  } else {
    sqlite3_str* out = sqlite3_str_new(sqlite3_context_db_handle(context));
    appendDiagnostics(out, diagnostics);
    const int failed = sqlite3_str_errcode(out);
    const int made = sqlite3_str_length(out);
    char* report = sqlite3_str_finish(out);
    if (failed != SQLITE_OK || report == NULL) {
      sqlite3_free(report);
      sqlite3_result_error_nomem(context);
    } else {
      sqlite3_result_text(context, report, made, sqlite3_free);
    }
  }
  pipette_diagnostics_free(diagnostics);
}

/* ---- pipette_each(PIPE, JSON) ---------------------------------------------------------- */

enum { kColumnKey, kColumnValue, kColumnPipe, kColumnJson };

/* The plan's bits: which hidden columns have a value. */
enum { kHasPipe = 1, kHasJson = 2 };

typedef struct EachCursor {
  sqlite3_vtab_cursor base;
  pipette_pipe* pipe;     /* the last pipe compiled, kept for the next filter of the same text */
  pipette_result* result; /* the current evaluation's value */
  size_t rows;            /* its elements for a list, 1 for another value, 0 for nil */
  int isList;
  size_t row;
} EachCursor;

static int eachConnect(sqlite3* db, void* aux, int argc, const char* const* argv,
                       sqlite3_vtab** table, char** error) {
  (void)aux;
  (void)argc;
  (void)argv;
  (void)error;
  int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(key, value, pipe HIDDEN, json HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  sqlite3_vtab* made = (sqlite3_vtab*)sqlite3_malloc(sizeof *made);
  if (made == NULL) return SQLITE_NOMEM;
  memset(made, 0, sizeof *made);
  sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
  *table = made;
  return SQLITE_OK;
}

static int eachDisconnect(sqlite3_vtab* table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

/* A plan needs an equality on pipe (and takes one on json): the table's arguments. */
static int eachBestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  (void)table;
  int usable[2] = {-1, -1};
  int unusable = 0;
  for (int i = 0; i < info->nConstraint; ++i) {
    const struct sqlite3_index_constraint* c = &info->aConstraint[i];
    if (c->iColumn < kColumnPipe || c->op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    const int argument = c->iColumn - kColumnPipe;
    if (!c->usable) {
      unusable |= 1 << argument;
    } else if (usable[argument] < 0) {
      usable[argument] = i;
    }
  }
  /* An argument whose value is not known yet: ask for a plan that knows it. */
  if ((unusable & ((usable[0] < 0 ? 1 : 0) | (usable[1] < 0 ? 2 : 0))) != 0) {
    return SQLITE_CONSTRAINT;
  }
  int next = 1;
  info->idxNum = 0;
  for (int argument = 0; argument < 2; ++argument) {
    if (usable[argument] < 0) continue;
    info->aConstraintUsage[usable[argument]].argvIndex = next++;
    info->aConstraintUsage[usable[argument]].omit = 1;
    info->idxNum |= argument == 0 ? kHasPipe : kHasJson;
  }
  info->estimatedCost = (info->idxNum & kHasPipe) != 0 ? 10.0 : 1e12;
  info->estimatedRows = 10;
  return SQLITE_OK;
}

static int eachOpen(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor) {
  (void)table;
  EachCursor* made = (EachCursor*)sqlite3_malloc(sizeof *made);
  if (made == NULL) return SQLITE_NOMEM;
  memset(made, 0, sizeof *made);
  *cursor = &made->base;
  return SQLITE_OK;
}

static void eachReset(EachCursor* cursor) {
  pipette_result_free(cursor->result);
  cursor->result = NULL;
  cursor->rows = 0;
  cursor->isList = 0;
  cursor->row = 0;
}

static int eachClose(sqlite3_vtab_cursor* base) {
  EachCursor* cursor = (EachCursor*)base;
  eachReset(cursor);
  pipette_pipe_free(cursor->pipe);
  sqlite3_free(cursor);
  return SQLITE_OK;
}

/* Sets the table's error message to `text` (NULL: memory ran out) and returns the code. */
static int eachFail(EachCursor* cursor, int code, char* text) {
  sqlite3_vtab* table = cursor->base.pVtab;
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = text;
  if (code == PIPETTE_OUT_OF_MEMORY || text == NULL) return SQLITE_NOMEM;
  return code == PIPETTE_RESULT_TOO_LARGE ? SQLITE_TOOBIG : SQLITE_ERROR;
}

static int eachFilter(sqlite3_vtab_cursor* base, int plan, const char* planText, int argc,
                      sqlite3_value** argv) {
  (void)planText;
  (void)argc;
  EachCursor* cursor = (EachCursor*)base;
  eachReset(cursor);
  if ((plan & kHasPipe) == 0) {
    return eachFail(cursor, PIPETTE_INVALID_ARGUMENT,
                    sqlite3_mprintf("pipette_each: the pipe argument is missing"));
  }
  const char* text = NULL;
  size_t length = 0;
  const char* record = NULL;
  size_t recordLength = 0;
  if (!textOf(argv[0], &text, &length) ||
      ((plan & kHasJson) != 0 && !textOf(argv[1], &record, &recordLength))) {
    return SQLITE_NOMEM;
  }
  if (text == NULL) return SQLITE_OK; /* no rows */
  if (cursor->pipe == NULL || !compiledFrom(cursor->pipe, text, length)) {
    pipette_pipe_free(cursor->pipe);
    cursor->pipe = NULL;
    pipette_diagnostics* diagnostics = NULL;
    const int code = pipette_compile(extraCommands(), text, length, &cursor->pipe, &diagnostics);
    char* error = code != PIPETTE_OK && diagnostics != NULL ? compileErrorText(diagnostics) : NULL;
    pipette_diagnostics_free(diagnostics);
    if (code != PIPETTE_OK) return eachFail(cursor, code, error);
  }
  const int code = pipette_evaluate_json(cursor->pipe, record, recordLength, &cursor->result);
  if (cursor->result == NULL) return SQLITE_NOMEM;
  if (code != PIPETTE_OK) return eachFail(cursor, code, evaluationErrorText(cursor->result));
  const int kind = pipette_result_kind(cursor->result);
  cursor->isList = kind == PIPETTE_KIND_LIST || kind == PIPETTE_KIND_STRINGS;
  cursor->rows = cursor->isList             ? pipette_result_element_count(cursor->result)
                 : kind == PIPETTE_KIND_NIL ? 0
                                            : 1;
  return SQLITE_OK;
}

static int eachNext(sqlite3_vtab_cursor* base) {
  ++((EachCursor*)base)->row;
  return SQLITE_OK;
}

static int eachEof(sqlite3_vtab_cursor* base) {
  const EachCursor* cursor = (const EachCursor*)base;
  return cursor->row >= cursor->rows;
}

static int eachColumn(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  EachCursor* cursor = (EachCursor*)base;
  if (column == kColumnKey) {
    if (cursor->isList) {
      sqlite3_result_int64(context, (sqlite3_int64)cursor->row);
    } else {
      sqlite3_result_null(context);
    }
  } else if (column == kColumnValue && cursor->isList) {
    pipette_result* element = NULL;
    const int code = pipette_result_element(cursor->result, cursor->row, &element);
    if (code != PIPETTE_OK) return code == PIPETTE_OUT_OF_MEMORY ? SQLITE_NOMEM : SQLITE_ERROR;
    setValue(context, element);
    pipette_result_free(element);
  } else if (column == kColumnValue) {
    setValue(context, cursor->result);
  } else {
    sqlite3_result_null(context); /* the arguments are not kept */
  }
  return SQLITE_OK;
}

static int eachRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = (sqlite3_int64)((const EachCursor*)base)->row;
  return SQLITE_OK;
}

/* An eponymous-only table: no CREATE VIRTUAL TABLE, used as a function in FROM. */
static sqlite3_module eachModule = {
    .iVersion = 0,
    .xCreate = NULL,
    .xConnect = eachConnect,
    .xBestIndex = eachBestIndex,
    .xDisconnect = eachDisconnect,
    .xDestroy = NULL,
    .xOpen = eachOpen,
    .xClose = eachClose,
    .xFilter = eachFilter,
    .xNext = eachNext,
    .xEof = eachEof,
    .xColumn = eachColumn,
    .xRowid = eachRowid,
};

/* ---- Registration ---------------------------------------------------------------------- */

#ifdef SQLITE_RESULT_SUBTYPE
enum { kResultSubtype = SQLITE_RESULT_SUBTYPE };
#else
enum { kResultSubtype = 0 };
#endif

/* The entry point that `.load .../pipette` and sqlite3_load_extension look for; a program that
 * links SQLite and this file registers the functions on a connection by calling it. */
#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int sqlite3_pipette_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)error;
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  /* The sets are constant: the casts only pass them through SQLite's user data. */
  void* const extras = (void*)extraCommands();
  void* const builtin = (void*)pipette_commands_builtin();
  int rc = sqlite3_create_function(db, "pipette", 2, flags | kResultSubtype, extras,
                                   pipetteFunction, NULL, NULL);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "pipette_builtin", 2, flags | kResultSubtype, builtin,
                                 pipetteFunction, NULL, NULL);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "pipette_lenient", 2, flags | kResultSubtype, NULL,
                                 lenientFunction, NULL, NULL);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "pipette_check", 1, flags, extras, checkFunction, NULL, NULL);
  }
  if (rc == SQLITE_OK) rc = sqlite3_create_module(db, "pipette_each", &eachModule, NULL);
  return rc;
}
