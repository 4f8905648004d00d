/* pipette.h: the C interface of pipette: compile a pipe once, evaluate it over JSON records.
 *
 * For C programs and for other languages' foreign-function interfaces. Nothing of C++ crosses
 * it: the handles are opaque, every function returns plain values, no exception leaves it, and
 * running out of memory is the code PIPETTE_OUT_OF_MEMORY.
 *
 *   pipette_pipe* pipe = NULL;
 *   pipette_diagnostics* diagnostics = NULL;
 *   if (pipette_compile(NULL, text, strlen(text), &pipe, &diagnostics) != PIPETTE_OK) {
 *     ... report each diagnostic: pipette_diagnostic_message(diagnostics, i, &length), ...
 *   }
 *   pipette_diagnostics_free(diagnostics);
 *   pipette_result* result = NULL;
 *   const char record[] = "{\"name\":\"AtEst\"}";
 *   if (pipette_evaluate_json(pipe, record, sizeof record - 1, &result) == PIPETTE_OK) {
 *     size_t length = 0;
 *     const char* bytes = pipette_result_text(result, &length);   (not NUL-terminated text:
 *     fwrite(bytes, 1, length, stdout);                            use the length)
 *   }
 *   pipette_result_free(result);
 *   pipette_pipe_free(pipe);
 *
 * Texts. Every text goes in as a pointer and a length in bytes and comes out the same way: a
 * text may hold NUL bytes, and a pointer of length 0 may be NULL. Texts handed out end in a NUL
 * byte after their length as well, for convenience; the length is the text.
 *
 * Ownership. A handle that a function makes belongs to the caller until its free function;
 * every free function accepts NULL. A text handed out lives as long as the handle it came from
 * and is not changed while the handle lives. Nothing the caller passes in is kept or changed:
 * a compiled pipe holds its own copy of its text.
 *
 * Threads. A compiled pipe is immutable: any number of threads may evaluate one at once, and a
 * command set may be used by any number of threads. A result and a list of diagnostics belong to
 * one thread at a time (their texts are made when first asked for). Each thread that evaluates
 * over records keeps a record reader of its own, reused by its later calls and freed when the
 * thread ends.
 *
 * Error codes. Functions that can fail return PIPETTE_OK (0) or one of the codes below. The
 * numbers are stable: a code keeps its number in every release and new codes are added at the
 * end. pipette_code_name gives a code's name.
 */
#ifndef PIPETTE_CAPI_PIPETTE_H_
#define PIPETTE_CAPI_PIPETTE_H_

#include <stddef.h>
#include <stdint.h>

/* The mark of the functions that a shared build of the library exports (it is built with hidden
 * visibility); empty for every other compiler of this header. */
#if defined(PIPETTE_BUILDING_SHARED_LIBRARY) && defined(__GNUC__)
#define PIPETTE_C_API __attribute__((visibility("default")))
#else
#define PIPETTE_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes ------------------------------------------------------------------------- */

enum {
  PIPETTE_OK = 0,               /* no error */
  PIPETTE_OTHER = 1,            /* an error that names no kind (a caller's command's own) */
  PIPETTE_OUT_OF_MEMORY = 2,    /* memory ran out */
  PIPETTE_RESULT_TOO_LARGE = 3, /* a result or a record would pass the size limit (1 GiB) */
  PIPETTE_JSON_SYNTAX = 4, /* JSON text that does not decode; see pipette_result_error_offset */
  PIPETTE_JSON_UNSUPPORTED = 5,  /* a value that JSON text cannot hold (NaN, infinities, ...) */
  PIPETTE_INVALID_COMMAND = 6,   /* a command that the kind of the current value does not serve */
  PIPETTE_UNKNOWN_COMMAND = 7,   /* compiling: a word that is no command */
  PIPETTE_MISSING_ARGUMENT = 8,  /* a command without an argument it needs */
  PIPETTE_INVALID_ARGUMENT = 9,  /* an argument a command or a function of this API cannot use */
  PIPETTE_INVALID_NUMBER = 10,   /* text that is no number (or boolean), or a number out of range */
  PIPETTE_INVALID_ENCODING = 11, /* text invalid in the encoding it is decoded from */
  PIPETTE_DIVIDE_BY_ZERO = 12,   /* a division or modulo by zero */
  PIPETTE_INDEX_NOT_FOUND = 13,  /* a warning: an index lookup that found nothing */
  PIPETTE_COMMAND_FAILED = 14,   /* a caller's command failed */
  PIPETTE_UNAVAILABLE = 15,      /* a facility the platform does not offer (a digest) */
  PIPETTE_PIPE_SYNTAX = 16, /* compiling: an unterminated quote, a zero byte, text run together */
  PIPETTE_INVALID_DEFINITION = 17 /* a command definition that is refused */
};

/* The code's name in snake case ("ok", "out_of_memory", "json_syntax", ...); "unknown" for a
 * number that names no code. A static text. */
PIPETTE_C_API const char* pipette_code_name(int code);

/* The library's version, "MAJOR.MINOR.PATCH". A static text. */
PIPETTE_C_API const char* pipette_version(void);

/* ---- Command sets ------------------------------------------------------------------------ */

/* A set of commands that pipes are compiled against. Sets are made by the library, live for the
 * whole process and are never freed. */
typedef struct pipette_commands pipette_commands;

/* The built-in commands. Never NULL. */
PIPETTE_C_API const pipette_commands* pipette_commands_builtin(void);

/* The set of the given name, or NULL when there is none (or when memory ran out making it).
 * "builtin" (and the empty name) names the built-in commands; "extras" the built-in commands and
 * the extra ones for record work (docs/extras.md). Further named sets may be added in later
 * releases. */
PIPETTE_C_API const pipette_commands* pipette_commands_find(const char* name, size_t length);

/* ---- Compiling --------------------------------------------------------------------------- */

/* A compiled pipe: immutable, evaluated by any number of threads at once. */
typedef struct pipette_pipe pipette_pipe;

/* The messages of compiling, errors and warnings, in the order of the text. */
typedef struct pipette_diagnostics pipette_diagnostics;

enum {
  PIPETTE_SEVERITY_ERROR = 0,  /* the pipe does not compile */
  PIPETTE_SEVERITY_WARNING = 1 /* reported; the pipe compiles */
};

/* Compiles the pipe `text` (`length` bytes) against `commands` (NULL: the built-in commands).
 * On success returns PIPETTE_OK and sets *pipe to the compiled pipe. When the pipe has an
 * error, returns the code of its first error diagnostic (PIPETTE_UNKNOWN_COMMAND, ...) and sets
 * *pipe to NULL. When `diagnostics` is not NULL, *diagnostics is set to the list of every
 * diagnostic, warnings included (possibly empty), in both cases; it is NULL only when memory
 * ran out. Returns PIPETTE_INVALID_ARGUMENT when `pipe` is NULL, or `text` is NULL with a
 * length other than 0. */
PIPETTE_C_API int pipette_compile(const pipette_commands* commands, const char* text, size_t length,
                                  pipette_pipe** pipe, pipette_diagnostics** diagnostics);

PIPETTE_C_API void pipette_pipe_free(pipette_pipe* pipe);

/* The pipe's text, as compiled; its length into *length (when not NULL). */
PIPETTE_C_API const char* pipette_pipe_text(const pipette_pipe* pipe, size_t* length);

/* The number of commands of the pipe (empty ones not counted). */
PIPETTE_C_API size_t pipette_pipe_command_count(const pipette_pipe* pipe);

PIPETTE_C_API void pipette_diagnostics_free(pipette_diagnostics* diagnostics);

/* The number of diagnostics in the list (0 for NULL). */
PIPETTE_C_API size_t pipette_diagnostics_count(const pipette_diagnostics* diagnostics);

/* Diagnostic `index` (counted from 0) of the list. For an index past the end: severity and
 * code -1, an empty message, 0 for the numbers. */
PIPETTE_C_API int pipette_diagnostic_severity(const pipette_diagnostics* diagnostics, size_t index);
PIPETTE_C_API int pipette_diagnostic_code(const pipette_diagnostics* diagnostics, size_t index);
/* The message: lower case English, without a trailing full stop. */
PIPETTE_C_API const char* pipette_diagnostic_message(const pipette_diagnostics* diagnostics,
                                                     size_t index, size_t* length);
/* The part of the pipe text it is about: its first byte (from 0) and its length in bytes (0 for
 * a place between bytes). */
PIPETTE_C_API size_t pipette_diagnostic_offset(const pipette_diagnostics* diagnostics,
                                               size_t index);
PIPETTE_C_API size_t pipette_diagnostic_length(const pipette_diagnostics* diagnostics,
                                               size_t index);
/* The command it is about, counted from 1; 0 when it is about no one command. */
PIPETTE_C_API size_t pipette_diagnostic_command(const pipette_diagnostics* diagnostics,
                                                size_t index);

/* The number of characters (UTF-8 sequences, each invalid byte one) that begin before byte
 * `offset` of `text`: a diagnostic's byte offset as a character offset. An offset past the end
 * gives the number of characters of the whole text. */
PIPETTE_C_API size_t pipette_character_offset(const char* text, size_t length, size_t offset);

/* ---- Evaluating -------------------------------------------------------------------------- */

/* The outcome of one evaluation: a value, or an error. */
typedef struct pipette_result pipette_result;

/* Evaluates `pipe` over a record: `record` is the JSON text of one object (`length` bytes),
 * whose members the pipe reads with index, as `pipette --lines` reads its records (when the pipe
 * begins with index, only that member is decoded); NULL or a length of 0 is the empty dataset.
 * Returns PIPETTE_OK when the evaluation gave a value, or the code of its error: the record's
 * (PIPETTE_JSON_SYNTAX when it does not decode or is no object) or the pipe's. *result is set in
 * both cases to the outcome, which the caller frees; it is NULL only when memory ran out before it
 * was made (PIPETTE_OUT_OF_MEMORY) or an argument was NULL (PIPETTE_INVALID_ARGUMENT). */
PIPETTE_C_API int pipette_evaluate_json(const pipette_pipe* pipe, const char* record, size_t length,
                                        pipette_result** result);

PIPETTE_C_API void pipette_result_free(pipette_result* result);

/* PIPETTE_OK when the result is a value, or its error's code. */
PIPETTE_C_API int pipette_result_code(const pipette_result* result);

/* The error's message, "" for a value. */
PIPETTE_C_API const char* pipette_result_message(const pipette_result* result, size_t* length);

/* For PIPETTE_JSON_SYNTAX, the byte of the JSON text where decoding failed; 0 otherwise. */
PIPETTE_C_API size_t pipette_result_error_offset(const pipette_result* result);

/* When the pipe failed: the command that failed (counted from 1) and the byte offset and length
 * of its text in the pipe. All 0 for a value, and for an error in no one command (the record's,
 * running out of memory). */
PIPETTE_C_API size_t pipette_result_failed_command(const pipette_result* result);
PIPETTE_C_API size_t pipette_result_failed_offset(const pipette_result* result);
PIPETTE_C_API size_t pipette_result_failed_length(const pipette_result* result);

/* The number of warnings of the evaluation (failed index lookups), and each one's message and
 * command, as for diagnostics; an index past the end gives "" and 0. */
PIPETTE_C_API size_t pipette_result_warning_count(const pipette_result* result);
PIPETTE_C_API const char* pipette_result_warning_message(const pipette_result* result, size_t index,
                                                         size_t* length);
PIPETTE_C_API size_t pipette_result_warning_command(const pipette_result* result, size_t index);

/* The kinds of value. A pipe's value keeps the kind and the width that made it. */
enum {
  PIPETTE_KIND_NIL = 0,
  PIPETTE_KIND_BOOL = 1,
  PIPETTE_KIND_INT = 2, /* the platform integer, 64 bits */
  PIPETTE_KIND_INT8 = 3,
  PIPETTE_KIND_INT16 = 4,
  PIPETTE_KIND_INT32 = 5,
  PIPETTE_KIND_INT64 = 6,
  PIPETTE_KIND_UINT = 7, /* the platform unsigned integer, 64 bits */
  PIPETTE_KIND_UINT8 = 8,
  PIPETTE_KIND_UINT16 = 9,
  PIPETTE_KIND_UINT32 = 10,
  PIPETTE_KIND_UINT64 = 11,
  PIPETTE_KIND_FLOAT32 = 12,
  PIPETTE_KIND_FLOAT64 = 13,
  PIPETTE_KIND_STRING = 14,
  PIPETTE_KIND_LIST = 15,    /* a list of values */
  PIPETTE_KIND_STRINGS = 16, /* a list of strings */
  PIPETTE_KIND_MAP = 17,     /* a map with string keys */
  PIPETTE_KIND_ANYMAP = 18,  /* a map with keys of any kind */
  PIPETTE_KIND_OTHER = 19    /* a value of another kind, which only C++ callers make */
};

/* The value's kind (PIPETTE_KIND_NIL for an error), and the kind's name ("int64", "map", ...;
 * "unknown" for a number that names no kind; a static text). */
PIPETTE_C_API int pipette_result_kind(const pipette_result* result);
PIPETTE_C_API const char* pipette_kind_name(int kind);

/* The scalar value into *value: a boolean as 0 or 1; a signed integer of any width as int64; an
 * unsigned one as uint64; a float of either width as double. Returns PIPETTE_OK, or
 * PIPETTE_INVALID_ARGUMENT (and leaves *value) when the value is of another kind or an argument
 * is NULL. */
PIPETTE_C_API int pipette_result_bool(const pipette_result* result, int* value);
PIPETTE_C_API int pipette_result_int64(const pipette_result* result, int64_t* value);
PIPETTE_C_API int pipette_result_uint64(const pipette_result* result, uint64_t* value);
PIPETTE_C_API int pipette_result_double(const pipette_result* result, double* value);

/* The value's text, as `pipette` prints it: a string's own bytes, a number in decimal, true or
 * false, <nil>, a container in its text form. "" for an error; NULL only when memory ran out.
 * Made on the first call; its length into *length (when not NULL). */
PIPETTE_C_API const char* pipette_result_text(pipette_result* result, size_t* length);

/* The value's compact JSON text, as tojson writes it (a string quoted, a map as an object with
 * its keys in ascending byte order), into *json and *length. Returns PIPETTE_OK, or the code why
 * the value has none (PIPETTE_JSON_UNSUPPORTED for NaN, ...; PIPETTE_INVALID_ARGUMENT for an
 * error result or a NULL argument), and then sets *json to NULL and *length to 0. */
PIPETTE_C_API int pipette_result_json(pipette_result* result, const char** json, size_t* length);

/* ---- Lenient evaluation and list elements ------------------------------------------------ */

/* Evaluates the pipe `text` (`text_length` bytes) over a record as the library's Transform does,
 * without compiling it: every text is accepted as the lexer reads it (`md55` runs md5), and the
 * vocabulary is built and the text scanned again on every call. `record` is as for
 * pipette_evaluate_json, and so are the code returned and *result, except that no command is
 * known: the failed command and every warning's command are 0. PIPETTE_INVALID_ARGUMENT when
 * `result` is NULL, or `text` or `record` is NULL with a length other than 0. */
PIPETTE_C_API int pipette_evaluate_json_lenient(const char* text, size_t text_length,
                                                const char* record, size_t length,
                                                pipette_result** result);

/* The number of elements of a list value (PIPETTE_KIND_LIST or PIPETTE_KIND_STRINGS); 0 for a
 * value of any other kind, an error and NULL. */
PIPETTE_C_API size_t pipette_result_element_count(const pipette_result* result);

/* Element `index` (counted from 0) of a list value, as a result of its own: a value with no
 * warnings, read with the functions above, which the caller frees. It holds the element (a
 * container is shared with the list, without a copy) and stays valid after the list's result is
 * freed. Returns PIPETTE_OK,
 * PIPETTE_INVALID_ARGUMENT (and sets *element to NULL) for an index past the end, a value that is
 * no list or a NULL argument, or PIPETTE_OUT_OF_MEMORY. */
PIPETTE_C_API int pipette_result_element(const pipette_result* result, size_t index,
                                         pipette_result** element);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIPETTE_CAPI_PIPETTE_H_ */
