/* The C interface, used from C: compiling with diagnostics, evaluating over JSON records, the
 * result's kinds, scalars, text and JSON, errors with their codes and places, a pipe shared by
 * threads, and the handles' lifetimes (the sanitizer build runs this program too). */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "pipette/capi/pipette.h"

/* Exercises the C interface in nine independent groups of checks that main runs one after another.
   Most groups get their result from evaluate, which compiles a pipe through compile, runs it over
   one JSON record and hands the result over for the caller to free. A failed check prints its
   place and adds to this counter, and the run goes on, so one run can report several failures. The
   counter is a plain int, so only the main thread may touch it; evaluateMany reports its errors
   through its return value instead. A nonzero count at the end makes the exit status 1. */
static int failures = 0;

/* Unlike assert, this is compiled in whatever NDEBUG says and evaluates its condition exactly
   once, so the tests can put calls with side effects, such as pipette_compile, inside it. It
   neither returns nor exits: the lines after a failed check still run. The do/while form makes it
   a single statement, which lets it stand as the unbraced body of a for loop. */
#define CHECK(condition)                                                     \
  do {                                                                       \
    if (!(condition)) {                                                      \
      fprintf(stderr, "%s:%d: CHECK(%s)\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                            \
    }                                                                        \
  } while (0)

/* True iff the `length` bytes at `bytes` are the NUL-terminated `expected`. */
static int same(const char* bytes, size_t length, const char* expected) {
  /* The order of the tests matters: null is ruled out before the bytes are read, and equal lengths
     are established before memcmp, so it reads no further than either text. An empty text passes
     only with a pointer that is not null, so every check against "" also demands a real pointer
     together with length 0. */
  return bytes != NULL && length == strlen(expected) && memcmp(bytes, expected, length) == 0;
}

/* On failure the arguments are evaluated again for the message, so pass variables here, not calls.
   The text is printed with an explicit precision because it is compared by length and need not end
   in a zero byte; a null pointer is printed as an empty text. */
#define CHECK_TEXT(bytes, length, expected)                                                     \
  do {                                                                                          \
    if (!same((bytes), (length), (expected))) {                                                 \
      fprintf(stderr, "%s:%d: got \"%.*s\", expected \"%s\"\n", __FILE__, __LINE__,             \
              (bytes) != NULL ? (int)(length) : 0, (bytes) != NULL ? (bytes) : "", (expected)); \
      ++failures;                                                                               \
    }                                                                                           \
  } while (0)

/* For pipes that are expected to compile against the default command set. A failure is counted but
   the null pipe is still returned, so the caller carries on with it. The length comes from strlen,
   so a pipe text holding a zero byte has to call pipette_compile directly. */
static pipette_pipe* compile(const char* text) {
  pipette_pipe* pipe = NULL;
  const int code = pipette_compile(NULL, text, strlen(text), &pipe, NULL);
  CHECK(code == PIPETTE_OK);
  CHECK(pipe != NULL);
  return pipe;
}

/* The pipe over the record (NULL: the empty dataset); the result, which the caller frees. */
static pipette_result* evaluate(const char* pipeText, const char* record, int expectedCode) {
  pipette_pipe* pipe = compile(pipeText);
  pipette_result* result = NULL;
  const int code =
      pipette_evaluate_json(pipe, record, record != NULL ? strlen(record) : 0, &result);
  /* Written out instead of using CHECK, which would show only the expression: many tests share
     this helper, so the message has to name the pipe, the record and both codes. */
  if (code != expectedCode) {
    fprintf(stderr, "%s over %s: code %s, expected %s\n", pipeText, record ? record : "NULL",
            pipette_code_name(code), pipette_code_name(expectedCode));
    ++failures;
  }
  /* A result object is expected for failed evaluations too, since it carries the message and the
     place of the error. The caller therefore has something to free whatever the code is. */
  CHECK(result != NULL);
  CHECK(pipette_result_code(result) == code);
  /* The pipe may go first: the result holds what it needs. */
  pipette_pipe_free(pipe);
  return result;
}

/* Follows the two output arguments of pipette_compile through an error, a warning and a success.
   The same variables are used again after their objects are freed, which works because each
   compile call overwrites the outputs it is given. */
static void compilingReportsDiagnostics(void) {
  const char text[] = "static:Bob | strtolowr | toupper:x";
  pipette_pipe* pipe = (pipette_pipe*)&failures; /* must come back NULL */
  pipette_diagnostics* diagnostics = NULL;
  const int code =
      pipette_compile(pipette_commands_builtin(), text, sizeof text - 1, &pipe, &diagnostics);
  CHECK(code == PIPETTE_UNKNOWN_COMMAND);
  CHECK(pipe == NULL);
  /* Both faults are listed, so compiling goes on after the first one: the misspelt name is entry 0
     and the refused argument of toupper is entry 1. The code returned by the call is that of the
     first entry. */
  CHECK(pipette_diagnostics_count(diagnostics) == 2);
  size_t length = 0;
  const char* message = pipette_diagnostic_message(diagnostics, 0, &length);
  CHECK_TEXT(message, length, "unknown command 'strtolowr'; did you mean 'strtolower'?");
  CHECK(pipette_diagnostic_severity(diagnostics, 0) == PIPETTE_SEVERITY_ERROR);
  CHECK(pipette_diagnostic_code(diagnostics, 0) == PIPETTE_UNKNOWN_COMMAND);
  /* Offsets count bytes from 0 and commands count from 1. "static:Bob" fills bytes 0 to 9 and " |
     " bytes 10 to 12, so the nine bytes of strtolowr start at 13, in command 2. */
  CHECK(pipette_diagnostic_offset(diagnostics, 0) == 13);
  CHECK(pipette_diagnostic_length(diagnostics, 0) == 9);
  CHECK(pipette_diagnostic_command(diagnostics, 0) == 2);
  CHECK(pipette_diagnostic_code(diagnostics, 1) == PIPETTE_INVALID_ARGUMENT);
  CHECK(pipette_diagnostic_command(diagnostics, 1) == 3);
  /* Past the end: nothing, and no crash. */
  message = pipette_diagnostic_message(diagnostics, 2, &length);
  CHECK_TEXT(message, length, "");
  CHECK(pipette_diagnostic_code(diagnostics, 2) == -1);
  CHECK(pipette_diagnostic_severity(diagnostics, 2) == -1);
  pipette_diagnostics_free(diagnostics);

  /* A warning: the pipe compiles and the list holds it. */
  const char warned[] = "static:a | strpad:3:x:lft";
  CHECK(pipette_compile(NULL, warned, sizeof warned - 1, &pipe, &diagnostics) == PIPETTE_OK);
  CHECK(pipe != NULL);
  CHECK(pipette_diagnostics_count(diagnostics) == 1);
  CHECK(pipette_diagnostic_severity(diagnostics, 0) == PIPETTE_SEVERITY_WARNING);
  CHECK(pipette_pipe_command_count(pipe) == 2);
  /* This text belongs to the pipe and is not freed here, so it has to be compared before
     pipette_pipe_free. */
  const char* own = pipette_pipe_text(pipe, &length);
  CHECK_TEXT(own, length, warned);
  pipette_diagnostics_free(diagnostics);
  pipette_pipe_free(pipe);

  /* The pipe text is bytes: a zero byte is part of it, and an error. */
  const char zero[] = "static:a\0b";
  /* The array holds 10 bytes before its terminator, while strlen would stop at 8 and compile the
     valid pipe "static:a". Passing sizeof minus 1 is what brings the zero byte to the compiler. */
  CHECK(pipette_compile(NULL, zero, sizeof zero - 1, &pipe, NULL) == PIPETTE_PIPE_SYNTAX);
  CHECK(pipe == NULL);
  /* An empty pipe compiles, from a NULL text of length 0 too. */
  CHECK(pipette_compile(NULL, NULL, 0, &pipe, NULL) == PIPETTE_OK);
  pipette_pipe_free(pipe);
}

/* Covers successful evaluations: the text and JSON readings of one value, and the warnings that
   leave the code at PIPETTE_OK. */
static void evaluatesOverRecords(void) {
  size_t length = 0;
  pipette_result* r =
      evaluate("index:name | strtolower | prefix:b", "{\"name\":\"AtEst\"}", PIPETTE_OK);
  CHECK(pipette_result_kind(r) == PIPETTE_KIND_STRING);
  CHECK(strcmp(pipette_kind_name(pipette_result_kind(r)), "string") == 0);
  const char* text = pipette_result_text(r, &length);
  CHECK_TEXT(text, length, "batest");
  const char* json = NULL;
  CHECK(pipette_result_json(r, &json, &length) == PIPETTE_OK);
  /* The text reading gives the bare bytes and the JSON reading the same string in quotes, so
     batest is 6 bytes in one and 8 in the other. */
  CHECK_TEXT(json, length, "\"batest\"");
  text = pipette_result_message(r, &length);
  CHECK_TEXT(text, length, "");
  pipette_result_free(r);

  /* A string with a zero byte in it comes out whole. */
  r = evaluate("index:s", "{\"s\":\"a\\u0000b\"}", PIPETTE_OK);
  text = pipette_result_text(r, &length);
  /* Compared by hand because CHECK_TEXT measures its expected text with strlen and would take
     "a\0b" for one byte. The record spells the zero as a JSON escape, so the strlen in evaluate
     still sees the whole record. */
  CHECK(length == 3 && text != NULL && memcmp(text, "a\0b", 3) == 0);
  pipette_result_free(r);

  /* Containers: their JSON text, keys in ascending byte order. */
  r = evaluate("index:m", "{\"m\":{\"b\":1,\"a\":[1,\"x\",null]}}", PIPETTE_OK);
  CHECK(pipette_result_kind(r) == PIPETTE_KIND_MAP);
  CHECK(pipette_result_json(r, &json, &length) == PIPETTE_OK);
  CHECK_TEXT(json, length, "{\"a\":[1,\"x\",null],\"b\":1}");
  pipette_result_free(r);

  /* The empty dataset: a NULL record, or an empty one; a failed lookup is a warning. */
  const char* records[] = {NULL, ""};
  /* evaluate passes length 0 for both entries, so the two rounds differ only in whether the record
     pointer is null. */
  for (int i = 0; i < 2; ++i) {
    r = evaluate("index:a | isnull", records[i], PIPETTE_OK);
    int b = 0;
    CHECK(pipette_result_bool(r, &b) == PIPETTE_OK && b == 1);
    /* The lookup yields nil, which isnull turns into true, and the warning stays on the result
       although a later command succeeded. It names command 1, the index, not the command that
       ended the pipe. */
    CHECK(pipette_result_warning_count(r) == 1);
    text = pipette_result_warning_message(r, 0, &length);
    CHECK_TEXT(text, length, "index not found: a");
    CHECK(pipette_result_warning_command(r, 0) == 1);
    text = pipette_result_warning_message(r, 1, &length);
    CHECK_TEXT(text, length, "");
    pipette_result_free(r);
  }
}

/* Each typed reading works for its own kind only, without conversion. The variables are shared
   across the cases, so a refused reading can be seen to leave the earlier value in place. */
static void givesScalarsByKind(void) {
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  int b = 0;
  pipette_result* r = evaluate("index:n | add:2", "{\"n\":40}", PIPETTE_OK);
  CHECK(pipette_result_kind(r) == PIPETTE_KIND_INT64);
  CHECK(pipette_result_int64(r, &i) == PIPETTE_OK && i == 42);
  /* Another kind's reading is refused and leaves the variable. */
  CHECK(pipette_result_double(r, &d) == PIPETTE_INVALID_ARGUMENT && d == 0);
  CHECK(pipette_result_uint64(r, &u) == PIPETTE_INVALID_ARGUMENT && u == 0);
  CHECK(pipette_result_bool(r, &b) == PIPETTE_INVALID_ARGUMENT && b == 0);
  CHECK(pipette_result_int64(r, NULL) == PIPETTE_INVALID_ARGUMENT);
  pipette_result_free(r);

  r = evaluate("static:2.5 | multiply:3", NULL, PIPETTE_OK);
  CHECK(pipette_result_kind(r) == PIPETTE_KIND_FLOAT64);
  CHECK(pipette_result_double(r, &d) == PIPETTE_OK && d == 7.5);
  /* The 42 is left over from the integer case above. Setting i again in between would take away
     the proof that a refused reading writes nothing. */
  CHECK(pipette_result_int64(r, &i) == PIPETTE_INVALID_ARGUMENT && i == 42);
  pipette_result_free(r);

  /* A value without a JSON form. */
  r = evaluate("static:1e308 | multiply:10", NULL, PIPETTE_OK);
  const char* json = "untouched";
  size_t length = 7;
  /* Ten times 1e308 is beyond the largest finite double and becomes infinity, which JSON cannot
     express. Here the outputs are cleared, unlike those of a refused scalar reading, so both start
     with values that would show a missing write. The text reading still works and gives +Inf. */
  CHECK(pipette_result_json(r, &json, &length) == PIPETTE_JSON_UNSUPPORTED);
  CHECK(json == NULL && length == 0);
  const char* text = pipette_result_text(r, &length);
  CHECK_TEXT(text, length, "+Inf");
  pipette_result_free(r);
}

/* Separates failures inside a command, which have a command number and a span in the pipe text,
   from failures in the record, which have command 0 and an offset in the JSON text. */
static void reportsErrorsWithCodeAndPlace(void) {
  size_t length = 0;
  pipette_result* r = evaluate("static:7 | divide:0", NULL, PIPETTE_DIVIDE_BY_ZERO);
  const char* message = pipette_result_message(r, &length);
  CHECK_TEXT(message, length, "divide by zero");
  CHECK(pipette_result_failed_command(r) == 2);
  /* "static:7" is 8 bytes and " | " 3 more, so the second command starts at byte 11. The span of 8
     covers "divide:0" with its argument, whereas the diagnostic for an unknown command above
     covers the name alone. */
  CHECK(pipette_result_failed_offset(r) == 11);
  CHECK(pipette_result_failed_length(r) == 8);
  /* A failed evaluation has no value: its kind is nil and its text is empty, but asking for JSON
     is an error and not the text null. The code of the result is what tells it from a successful
     nil. */
  CHECK(pipette_result_kind(r) == PIPETTE_KIND_NIL);
  const char* text = pipette_result_text(r, &length);
  CHECK_TEXT(text, length, "");
  const char* json = NULL;
  CHECK(pipette_result_json(r, &json, &length) == PIPETTE_INVALID_ARGUMENT && json == NULL);
  pipette_result_free(r);

  /* The record's errors: in no command, with the byte where the JSON text fails. */
  r = evaluate("index:a", "{\"a\": }", PIPETTE_JSON_SYNTAX);
  message = pipette_result_message(r, &length);
  CHECK_TEXT(message, length, "json: invalid character '}' at offset 6");
  /* Counted from 0 in the record: the brace, the quoted a, the colon and the space take bytes 0 to
     5, so the unexpected closing brace is byte 6. */
  CHECK(pipette_result_error_offset(r) == 6);
  CHECK(pipette_result_failed_command(r) == 0);
  pipette_result_free(r);
  r = evaluate("index:a", "  [1]", PIPETTE_JSON_SYNTAX);
  /* The array is well-formed JSON but is refused as a record, at its opening bracket after two
     spaces. */
  CHECK(pipette_result_error_offset(r) == 2);
  pipette_result_free(r);

  r = evaluate("index:a | not", "{\"a\":\"x\"}", PIPETTE_INVALID_COMMAND);
  message = pipette_result_message(r, &length);
  CHECK_TEXT(message, length, "not is not a valid command for value of type string (x)");
  pipette_result_free(r);
}

static void refusesNullArguments(void) {
  /* A non-null start value, never dereferenced, so that the checks below can tell a pointer set to
     null from one left alone. */
  pipette_result* r = (pipette_result*)&failures;
  CHECK(pipette_evaluate_json(NULL, NULL, 0, &r) == PIPETTE_INVALID_ARGUMENT && r == NULL);
  CHECK(pipette_evaluate_json(NULL, NULL, 0, NULL) == PIPETTE_INVALID_ARGUMENT);
  pipette_pipe* pipe = compile("nop");
  /* A null record is accepted as the empty dataset only with length 0; with length 5 it is an
     error. The pipe text follows the same rule, as the compile call with a null text of length 3
     shows. */
  CHECK(pipette_evaluate_json(pipe, NULL, 5, &r) == PIPETTE_INVALID_ARGUMENT && r == NULL);
  pipette_pipe_free(pipe);
  CHECK(pipette_compile(NULL, "nop", 3, NULL, NULL) == PIPETTE_INVALID_ARGUMENT);
  CHECK(pipette_compile(NULL, NULL, 3, &pipe, NULL) == PIPETTE_INVALID_ARGUMENT);
  CHECK(pipette_result_code(NULL) == PIPETTE_INVALID_ARGUMENT);
  CHECK(pipette_diagnostics_count(NULL) == 0);
  size_t length = 9;
  const char* text = pipette_result_text(NULL, &length);
  CHECK_TEXT(text, length, "");
  pipette_pipe_free(NULL);
  pipette_result_free(NULL);
  pipette_diagnostics_free(NULL);
}

/* Covers the lookups that take any number or name: an unlisted code or kind yields the name
   "unknown", and an unlisted command set yields null. */
static void namesCodesKindsAndSets(void) {
  CHECK(strcmp(pipette_code_name(PIPETTE_OK), "ok") == 0);
  CHECK(strcmp(pipette_code_name(PIPETTE_OUT_OF_MEMORY), "out_of_memory") == 0);
  CHECK(strcmp(pipette_code_name(PIPETTE_INVALID_DEFINITION), "invalid_definition") == 0);
  CHECK(strcmp(pipette_code_name(-1), "unknown") == 0);
  CHECK(strcmp(pipette_code_name(1000), "unknown") == 0);
  CHECK(strcmp(pipette_kind_name(PIPETTE_KIND_ANYMAP), "anymap") == 0);
  CHECK(strcmp(pipette_kind_name(20), "unknown") == 0);
  CHECK(pipette_version()[0] != '\0');
  CHECK(pipette_commands_find("builtin", 7) == pipette_commands_builtin());
  CHECK(pipette_commands_find(NULL, 0) == pipette_commands_builtin());
  /* The name has to match in full: "extra" is a prefix of "extras" and still finds nothing. */
  CHECK(pipette_commands_find("extra", 5) == NULL);
  {
    /* The extras: found by name, the same set each time, and a pipe compiled against it. */
    const pipette_commands* extras = pipette_commands_find("extras", 6);
    CHECK(extras != NULL && extras != pipette_commands_builtin());
    CHECK(pipette_commands_find("extras", 6) == extras);
    const char text[] = "index:ms | >= 1000";
    pipette_pipe* pipe = NULL;
    CHECK(pipette_compile(extras, text, sizeof text - 1, &pipe, NULL) == PIPETTE_OK);
    pipette_pipe_free(pipe);
    pipe = NULL;
    /* The same text is refused by the default set, which shows that the >= command comes from the
       extras and that compiling against them adds nothing to the default set. */
    CHECK(pipette_compile(NULL, text, sizeof text - 1, &pipe, NULL) != PIPETTE_OK);
    pipette_pipe* extrasPipe = NULL;
    CHECK(pipette_compile(extras, text, sizeof text - 1, &extrasPipe, NULL) == PIPETTE_OK);
    pipette_result* result = NULL;
    const char record[] = "{\"ms\": 1500}";
    CHECK(pipette_evaluate_json(extrasPipe, record, sizeof record - 1, &result) == PIPETTE_OK);
    size_t length = 0;
    const char* bytes = pipette_result_text(result, &length);
    CHECK(length == 4 && memcmp(bytes, "true", 4) == 0);
    pipette_result_free(result);
    pipette_pipe_free(extrasPipe);
    pipette_pipe_free(pipe);
  }
  /* "static:日本 | x": the x is byte 16 and character 12. */
  const char text[] = "static:\xE6\x97\xA5\xE6\x9C\xAC | x";
  /* "static:" is 7 bytes and the two characters after it take 3 bytes each, so " | " starts at
     byte 13 and x is byte 16. In characters that is 7 + 2 + 3 = 12. An offset past the end, such
     as 100, stops at the full length of 13 characters. */
  CHECK(pipette_character_offset(text, sizeof text - 1, 16) == 12);
  CHECK(pipette_character_offset(text, sizeof text - 1, 100) == 13);
}

/* One compiled pipe, evaluated by several threads at once. */
enum { kThreads = 4, kRounds = 2000 };

/* Thread body: each round builds its own record and result, and only the const pipe is shared.
   Errors are counted locally because the CHECK macro would change the shared counter without a
   lock. */
static void* evaluateMany(void* shared) {
  const pipette_pipe* pipe = (const pipette_pipe*)shared;
  long wrong = 0;
  char record[64];
  for (int i = 0; i < kRounds; ++i) {
    const int n = snprintf(record, sizeof record, "{\"n\":%d}", i);
    pipette_result* r = NULL;
    int64_t got = -1;
    if (pipette_evaluate_json(pipe, record, (size_t)n, &r) != PIPETTE_OK ||
        pipette_result_int64(r, &got) != PIPETTE_OK || got != (int64_t)i * 2) {
      ++wrong;
    }
    /* Freed in every round, failed ones included, since a failed evaluation also hands back a
       result. */
    pipette_result_free(r);
  }
  /* The count travels in the pointer itself and is never dereferenced. Zero comes back as null,
     which is what the joining thread tests for. */
  return (void*)wrong;
}

static void sharesAPipeAcrossThreads(void) {
  pipette_pipe* pipe = compile("index:n | multiply:2");
  pthread_t threads[kThreads];
  for (int i = 0; i < kThreads; ++i)
    CHECK(pthread_create(&threads[i], NULL, evaluateMany, pipe) == 0);
  /* All threads are joined before the pipe is freed, because each of them reads it until its last
     round. */
  for (int i = 0; i < kThreads; ++i) {
    void* wrong = NULL;
    CHECK(pthread_join(threads[i], &wrong) == 0);
    CHECK(wrong == NULL);
  }
  pipette_pipe_free(pipe);
}

/* Lenient evaluation accepts what compiling refuses and reports as Transform does. */
static void evaluatesLeniently(void) {
  static const struct {
    const char* pipe;
    const char* record;
    int code;
    const char* text;
  } cases[] = {
      {"index:name | md55", "{\"name\":\"a\"}", PIPETTE_OK, "0cc175b9c0f1b6a831c399e269772661"},
      {"index:name | strtoupper", "{\"name\":\"abc\"}", PIPETTE_OK, "ABC"},
      {"static:abc", NULL, PIPETTE_OK, "abc"},
      {"index:n | strtoupper", "{\"n\":1}", PIPETTE_INVALID_COMMAND, ""},
      {"static:x", "{\"n\":", PIPETTE_JSON_SYNTAX, ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    pipette_result* result = NULL;
    const char* record = cases[i].record;
    /* This call takes the pipe as text, so there is no pipe handle to make or free and compile and
       evaluate are not used here. */
    const int code = pipette_evaluate_json_lenient(cases[i].pipe, strlen(cases[i].pipe), record,
                                                   record != NULL ? strlen(record) : 0, &result);
    if (code != cases[i].code) {
      fprintf(stderr, "lenient %s: code %s, expected %s\n", cases[i].pipe, pipette_code_name(code),
              pipette_code_name(cases[i].code));
      ++failures;
    }
    CHECK(result != NULL);
    /* Holds for the failing cases too: the strtoupper that refuses a number is the second command,
       yet lenient evaluation names no command, where a compiled pipe would give its place. */
    CHECK(pipette_result_failed_command(result) == 0);
    size_t length = 0;
    const char* text = pipette_result_text(result, &length);
    CHECK_TEXT(text, length, cases[i].text);
    pipette_result_free(result);
  }

  /* A failed lookup is a warning about no one command, and the evaluation goes on. */
  pipette_result* result = NULL;
  CHECK(pipette_evaluate_json_lenient("index:missing", 13, "{}", 2, &result) == PIPETTE_OK);
  CHECK(pipette_result_kind(result) == PIPETTE_KIND_NIL);
  CHECK(pipette_result_warning_count(result) == 1);
  CHECK(pipette_result_warning_command(result, 0) == 0);
  size_t length = 0;
  const char* warning = pipette_result_warning_message(result, 0, &length);
  CHECK_TEXT(warning, length, "index not found: missing");
  pipette_result_free(result);
  CHECK(pipette_evaluate_json_lenient(NULL, 1, NULL, 0, &result) == PIPETTE_INVALID_ARGUMENT);
  /* The variable still held the address of the result freed above, so null here shows that the
     refused call cleared it. */
  CHECK(result == NULL);
}

/* A list's elements are results of their own, valid after the list is freed. */
static void givesListElements(void) {
  pipette_result* list = evaluate("index:words", "{\"words\":[\"a\",2,[3],null]}", PIPETTE_OK);
  CHECK(pipette_result_element_count(list) == 4);
  pipette_result* elements[4] = {NULL, NULL, NULL, NULL};
  for (size_t i = 0; i < 4; ++i) CHECK(pipette_result_element(list, i, &elements[i]) == PIPETTE_OK);
  /* Starts as a valid pointer, so the null check below proves that the call wrote to it. Index 4
     is the first one past the four elements. */
  pipette_result* past = list;
  CHECK(pipette_result_element(list, 4, &past) == PIPETTE_INVALID_ARGUMENT);
  CHECK(past == NULL);
  /* Freed before any element is read, on purpose: the checks below would touch freed memory if an
     element still depended on its list. Each element is then freed separately. */
  pipette_result_free(list);

  size_t length = 0;
  CHECK(pipette_result_kind(elements[0]) == PIPETTE_KIND_STRING);
  const char* text = pipette_result_text(elements[0], &length);
  CHECK_TEXT(text, length, "a");
  int64_t n = 0;
  CHECK(pipette_result_int64(elements[1], &n) == PIPETTE_OK && n == 2);
  const char* json = NULL;
  CHECK(pipette_result_json(elements[2], &json, &length) == PIPETTE_OK);
  CHECK_TEXT(json, length, "[3]");
  CHECK(pipette_result_kind(elements[3]) == PIPETTE_KIND_NIL);
  /* A null inside the list is a successful result of kind nil, so the code has to be checked as
     well to tell it from a failure. */
  CHECK(pipette_result_code(elements[3]) == PIPETTE_OK);
  for (size_t i = 0; i < 4; ++i) pipette_result_free(elements[i]);

  /* A list of strings (split makes one) likewise; every other value has no elements. */
  pipette_result* strings = evaluate("static:a,b | split:,", NULL, PIPETTE_OK);
  CHECK(pipette_result_kind(strings) == PIPETTE_KIND_STRINGS);
  CHECK(pipette_result_element_count(strings) == 2);
  pipette_result* second = NULL;
  CHECK(pipette_result_element(strings, 1, &second) == PIPETTE_OK);
  text = pipette_result_text(second, &length);
  CHECK_TEXT(text, length, "b");
  pipette_result_free(second);
  pipette_result_free(strings);
  pipette_result* scalar = evaluate("static:abc", NULL, PIPETTE_OK);
  CHECK(pipette_result_element_count(scalar) == 0);
  CHECK(pipette_result_element(scalar, 0, &second) == PIPETTE_INVALID_ARGUMENT);
  pipette_result_free(scalar);
  CHECK(pipette_result_element_count(NULL) == 0);
}

/* The groups share nothing but the failure counter, so their order is free. Any failure ends in
   exit status 1, whatever the count. */
int main(void) {
  compilingReportsDiagnostics();
  evaluatesOverRecords();
  givesScalarsByKind();
  reportsErrorsWithCodeAndPlace();
  refusesNullArguments();
  namesCodesKindsAndSets();
  sharesAPipeAcrossThreads();
  evaluatesLeniently();
  givesListElements();
  if (failures != 0) {
    fprintf(stderr, "capi_test: %d checks failed\n", failures);
    return 1;
  }
  return 0;
}
