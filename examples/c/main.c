/* A C program on pipette.h: compile pipes once, evaluate them over JSON records, and show each
 * outcome (the value as text and as JSON, or the error with its code and place). */
#include <stdio.h>
#include <string.h>

#include "pipette/capi/pipette.h"

/* Compiles `text`, evaluates it over `record` and prints one line for the outcome. Each call hands
   its objects back through pointers, and this function frees them on both ways out. */
static void show(const char* text, const char* record) {
  pipette_pipe* pipe = NULL;
  pipette_diagnostics* diagnostics = NULL;
  if (pipette_compile(NULL, text, strlen(text), &pipe, &diagnostics) != PIPETTE_OK) {
    size_t length = 0;
    const char* message = pipette_diagnostic_message(diagnostics, 0, &length);
    /* The message comes with its length, so `%.*s` prints exactly that many bytes without relying
       on a terminating NUL. Only the first diagnostic is shown, and it is printed before its owner
       is freed. */
    printf("%s: compile %s at byte %zu: %.*s\n", text,
           pipette_code_name(pipette_diagnostic_code(diagnostics, 0)),
           pipette_diagnostic_offset(diagnostics, 0), (int)length, message);
    pipette_diagnostics_free(diagnostics);
    return;
  }
  pipette_diagnostics_free(diagnostics);
  pipette_result* result = NULL;
  const int code = pipette_evaluate_json(pipe, record, strlen(record), &result);
  size_t length = 0;
  if (code == PIPETTE_OK) {
    const char* value = pipette_result_text(result, &length);
    printf("%s: %s %.*s", text, pipette_kind_name(pipette_result_kind(result)), (int)length, value);
    /* The JSON form is asked for separately and may be refused; the line then ends after the plain
       text. */
    const char* json = NULL;
    if (pipette_result_json(result, &json, &length) == PIPETTE_OK)
      printf(" as JSON %.*s", (int)length, json);
    printf("\n");
  } else if (result != NULL) {
    const char* message = pipette_result_message(result, &length);
    printf("%s: %s in command %zu: %.*s\n", text, pipette_code_name(code),
           pipette_result_failed_command(result), (int)length, message);
  }
  pipette_result_free(result);
  pipette_pipe_free(pipe);
}

int main(void) {
  const char record[] = "{\"name\":\"AtEst\",\"n\":41,\"tags\":[\"a\",\"b\"]}";
  /* The name passes through as AtEst, atest, then batest, which is what md5 hashes. */
  show("index:name | strtolower | prefix:b | md5", record);
  show("index:n | add:1", record);
  show("index:tags", record);
  show("index:name | divide:2", record);
  /* The misspelled command word takes the compile branch, so the record is not read. */
  show("index:name | strtolowr", record);
  /* This pipe is the valid `index:name`; it is the record that breaks off after the colon. */
  show("index:name", "{\"name\":");
  return 0;
}
