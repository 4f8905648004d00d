// pipette.cpp: the C interface (pipette.h) on the library's public C++ interface.
//
// Every entry point runs its work inside guarded(), which turns whatever it throws into a code:
// std::bad_alloc (and std::length_error, a size no allocation can meet) into
// PIPETTE_OUT_OF_MEMORY, anything else into PIPETTE_OTHER. The handles are plain structs around
// the C++ objects; the codes and kinds are the C++ enumerations' own numbers, checked below.
#include "pipette/capi/pipette.h"

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/base/out_of_memory.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/result.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/value.hpp"

namespace pd = pipette::data;

// A set without a pointer stands for the built-in commands, so pipette_compile must test
// `commands` before it dereferences it. The sets handed out have static storage or are never
// freed, so no free function exists for this handle.
struct pipette_commands {
  const pd::Commands* commands;  // null: the built-in commands
};

// Owned by the caller from pipette_compile until pipette_pipe_free. Evaluation takes the pipe by
// const reference, which is what lets threads share one handle.
struct pipette_pipe {
  pd::Pipe pipe;
};

// The list is moved in once by pipette_compile and not changed afterwards, so the message pointers
// handed out stay good until the handle is freed.
struct pipette_diagnostics {
  std::vector<pd::Diagnostic> list;
};

// The result owns every text it hands out: messages point into `evaluation`, and the two optionals
// below hold the rendered forms. Once set, neither optional may be reassigned or reset while the
// handle lives, because callers may still hold pointers into it.
struct pipette_result {
  pd::Evaluation evaluation;
  std::optional<std::string> text;  // made on first request
  std::optional<std::string> json;  // made on first request when the value has a JSON form
};

namespace {

using pd::ErrorCode;
using pd::Kind;

// The number crosses the C boundary unchanged, with no translation table, so the assertions below
// are what ties the two enumerations together.
constexpr int codeOf(ErrorCode code) noexcept {
  return static_cast<int>(code);
}
// Renumbering a code on one side only stops the build here instead of giving callers a wrong
// number. A new code needs its constant in pipette.h and its own assertion in this list.
static_assert(codeOf(ErrorCode::None) == PIPETTE_OK);
static_assert(codeOf(ErrorCode::Other) == PIPETTE_OTHER);
static_assert(codeOf(ErrorCode::OutOfMemory) == PIPETTE_OUT_OF_MEMORY);
static_assert(codeOf(ErrorCode::ResultTooLarge) == PIPETTE_RESULT_TOO_LARGE);
static_assert(codeOf(ErrorCode::JsonSyntax) == PIPETTE_JSON_SYNTAX);
static_assert(codeOf(ErrorCode::JsonUnsupported) == PIPETTE_JSON_UNSUPPORTED);
static_assert(codeOf(ErrorCode::InvalidCommand) == PIPETTE_INVALID_COMMAND);
static_assert(codeOf(ErrorCode::UnknownCommand) == PIPETTE_UNKNOWN_COMMAND);
static_assert(codeOf(ErrorCode::MissingArgument) == PIPETTE_MISSING_ARGUMENT);
static_assert(codeOf(ErrorCode::InvalidArgument) == PIPETTE_INVALID_ARGUMENT);
static_assert(codeOf(ErrorCode::InvalidNumber) == PIPETTE_INVALID_NUMBER);
static_assert(codeOf(ErrorCode::InvalidEncoding) == PIPETTE_INVALID_ENCODING);
static_assert(codeOf(ErrorCode::DivideByZero) == PIPETTE_DIVIDE_BY_ZERO);
static_assert(codeOf(ErrorCode::IndexNotFound) == PIPETTE_INDEX_NOT_FOUND);
static_assert(codeOf(ErrorCode::CommandFailed) == PIPETTE_COMMAND_FAILED);
static_assert(codeOf(ErrorCode::Unavailable) == PIPETTE_UNAVAILABLE);
static_assert(codeOf(ErrorCode::PipeSyntax) == PIPETTE_PIPE_SYNTAX);
static_assert(codeOf(ErrorCode::InvalidDefinition) == PIPETTE_INVALID_DEFINITION);

constexpr int kindOf(Kind kind) noexcept {
  return static_cast<int>(kind);
}
// The same tie for the kinds. Int at 2 and Int64 at 6 leave exactly three numbers between them for
// the 8, 16 and 32 bit widths, and Uint at 7 and Uint64 at 11 do the same for the unsigned ones.
static_assert(kindOf(Kind::Nil) == PIPETTE_KIND_NIL);
static_assert(kindOf(Kind::Bool) == PIPETTE_KIND_BOOL);
static_assert(kindOf(Kind::Int) == PIPETTE_KIND_INT);
static_assert(kindOf(Kind::Int64) == PIPETTE_KIND_INT64);
static_assert(kindOf(Kind::Uint) == PIPETTE_KIND_UINT);
static_assert(kindOf(Kind::Uint64) == PIPETTE_KIND_UINT64);
static_assert(kindOf(Kind::Float32) == PIPETTE_KIND_FLOAT32);
static_assert(kindOf(Kind::Float64) == PIPETTE_KIND_FLOAT64);
static_assert(kindOf(Kind::String) == PIPETTE_KIND_STRING);
static_assert(kindOf(Kind::List) == PIPETTE_KIND_LIST);
static_assert(kindOf(Kind::Strings) == PIPETTE_KIND_STRINGS);
static_assert(kindOf(Kind::Map) == PIPETTE_KIND_MAP);
static_assert(kindOf(Kind::AnyMap) == PIPETTE_KIND_ANYMAP);
static_assert(kindOf(Kind::Other) == PIPETTE_KIND_OTHER);

// Runs `work`, which returns a code; nothing it throws leaves.
template <class Work>
int guarded(Work work) noexcept {
  try {
    // Failed allocations become a code in here; what still escapes reaches the catch-all below.
    // Work that has to undo something catches, cleans up and rethrows, so that the choice of code
    // stays in this one place.
    return pipette::base::onOutOfMemory(work, [] { return PIPETTE_OUT_OF_MEMORY; });
  } catch (...) {
    return PIPETTE_OTHER;
  }
}

// A text handed out: its bytes, with the length into `length` when that is not null.
const char* handOut(std::string_view text, size_t* length) noexcept {
  // The bytes are not copied: the view must point into storage owned by the handle, or into a
  // literal, and never into a local string.
  if (length != nullptr) *length = text.size();
  return text.data();
}

// An empty text, for indexes past the end and null handles.
const char* handOutEmpty(size_t* length) noexcept {
  // A literal rather than a default view, whose data() would be null: callers get a readable
  // pointer with a NUL byte at its end and a length of 0.
  return handOut(std::string_view(""), length);
}

// With a length of 0 the pointer is not looked at, so NULL is accepted. Callers must already have
// refused NULL with any other length.
std::string_view textOf(const char* text, size_t length) noexcept {
  return length == 0 ? std::string_view() : std::string_view(text, length);
}

// The one bounds check behind all the diagnostic accessors. Null covers both a NULL handle and an
// index past the end, and each accessor turns it into its own neutral answer.
const pd::Diagnostic* diagnosticAt(const pipette_diagnostics* diagnostics, size_t index) {
  if (diagnostics == nullptr || index >= diagnostics->list.size()) return nullptr;
  return &diagnostics->list[index];
}

// Does for an evaluation's warnings what diagnosticAt does for the diagnostics of compiling.
const pd::Diagnostic* warningAt(const pipette_result* result, size_t index) {
  if (result == nullptr || index >= result->evaluation.warnings.size()) return nullptr;
  return &result->evaluation.warnings[index];
}

// The evaluation of `pipe` over the record `text` ("" for the empty dataset), with the calling
// thread's own record reader.
void evaluateRecord(const pd::Pipe& pipe, std::string_view text, pd::Evaluation& out) {
  // Only a text of zero bytes means the empty dataset; a record of blanks alone still goes to the
  // JSON reader.
  out = text.empty() ? pipe.Evaluate() : pipe.EvaluateJSON(text);
}

// The evaluation of the pipe text `pipe` through a Transformer over the record `text`.
void evaluateRecordLeniently(std::string_view pipe, std::string_view text, pd::Evaluation& out) {
  pd::Value dataset;
  if (!text.empty()) {
    // The record is read in full before the pipe runs, into a dataset that lives until this
    // function returns.
    pd::Result read = pd::ReadJSONDataset(text);
    if (!read.ok()) {
      // The failed read becomes the outcome as it stands, keeping its code, message and offset,
      // and the pipe is not run.
      out.result = std::move(read);
      return;
    }
    dataset = std::move(read).value();
  }
  // A map with string keys goes in as such; anything else, including the nil value left by an
  // empty record, takes the other overload.
  pd::Transformer transformer = dataset.isMap() ? pd::NewTransformer(dataset.mapPtr())
                                                : pd::NewTransformer(dataset.anyMapPtr());
  out.result = transformer.Transform(pipe);
  // The transformer's errors are read after Transform has run and become warnings beside the
  // result, so they do not change the code returned. They carry no position here, hence the zeros
  // for offset, length and command.
  for (const pd::Error& warning : transformer.errors()) {
    out.warnings.push_back(
        pd::Diagnostic{pd::Severity::Warning, warning.message, 0, 0, 0, warning.code});
  }
}

// The number of elements of a list value, or 0 for a value of any other kind.
std::size_t elementCount(const pd::Value& value) noexcept {
  // The two list representations are separate kinds, so each is asked for in turn.
  // pipette_result_element relies on this covering exactly the kinds it can index.
  if (const pd::List* list = value.ifList()) return list->size();
  if (const pd::Strings* strings = value.ifStrings()) return strings->size();
  return 0;
}

}  // namespace

extern "C" {

const char* pipette_code_name(int code) {
  // The check comes before the cast, so negative numbers and those above 255 never become an
  // ErrorCode. Numbers from 18 to 255 name no constant in pipette.h and are left to to_string.
  if (code < 0 || code > 255) return "unknown";
  if (code == PIPETTE_OK) return "ok";
  // Every name is a literal, so its view ends in a NUL byte.
  return pd::to_string(static_cast<ErrorCode>(code)).data();
}

const char* pipette_version(void) {
  return PIPETTE_VERSION_TEXT;
}

const pipette_commands* pipette_commands_builtin(void) {
  // Needs no allocation, which is why this function can promise never to return NULL. Every call
  // returns the same address.
  static const pipette_commands builtin{nullptr};
  return &builtin;
}

const pipette_commands* pipette_commands_find(const char* name, size_t length) {
  if (name == nullptr && length != 0) return nullptr;
  const std::string_view wanted = textOf(name, length);
  // The empty name is the same as "builtin", so a NULL name with a length of 0 finds the built-in
  // commands.
  if (wanted.empty() || wanted == "builtin") return pipette_commands_builtin();
  if (wanted == "extras") {
    // Made on first use and never freed, as the sets live for the whole process.
    static const pipette_commands* const extras = [] {
      // The initialiser of a function-local static runs once, even when several threads arrive
      // together. Catching here keeps exceptions from crossing the C boundary and makes null the
      // stored value, so later calls return null as well.
      try {
        return new pipette_commands{new pd::Commands(pd::Commands::Extras())};
      } catch (...) {
        return static_cast<pipette_commands*>(nullptr);
      }
    }();
    return extras;
  }
  return nullptr;
}

int pipette_compile(const pipette_commands* commands, const char* text, size_t length,
                    pipette_pipe** pipe, pipette_diagnostics** diagnostics) {
  // Cleared before the arguments are checked, so the caller can free or test the list even after a
  // refused call.
  if (diagnostics != nullptr) *diagnostics = nullptr;
  if (pipe == nullptr || (text == nullptr && length != 0)) return PIPETTE_INVALID_ARGUMENT;
  *pipe = nullptr;
  return guarded([&]() -> int {
    const std::string_view source = textOf(text, length);
    // A NULL set and the built-in handle, whose inner pointer is null, both end in the
    // one-argument Compile.
    pd::Compilation compiled = commands != nullptr && commands->commands != nullptr
                                   ? pd::Compile(source, *commands->commands)
                                   : pd::Compile(source);
    int code = PIPETTE_OK;
    if (!compiled.ok()) {
      code = PIPETTE_OUT_OF_MEMORY;  // no error diagnostic: compiling ran out of memory
      // Warnings are passed over: for a warning followed by an unknown command, the return is
      // PIPETTE_UNKNOWN_COMMAND (7), not the warning's code.
      for (const pd::Diagnostic& d : compiled.diagnostics) {
        if (d.severity == pd::Severity::Error) {
          code = codeOf(d.code);
          break;
        }
      }
    }
    // The list is handed over for failed and successful compilations alike, and may be empty. It
    // is allocated before the pipe, so a failure here has nothing to undo.
    if (diagnostics != nullptr) {
      *diagnostics = new pipette_diagnostics{std::move(compiled.diagnostics)};
    }
    if (compiled.ok()) {
      try {
        *pipe = new pipette_pipe{std::move(*compiled.pipe)};
      } catch (...) {
        // The list was already given to the caller when allocating the pipe failed. It is taken
        // back so that a call that ran out of memory leaves both outputs NULL, as the header
        // promises.
        if (diagnostics != nullptr) {
          delete *diagnostics;
          *diagnostics = nullptr;
        }
        throw;
      }
    }
    return code;
  });
}

void pipette_pipe_free(pipette_pipe* pipe) {
  delete pipe;
}

// The text belongs to the pipe, so the pointer is good until pipette_pipe_free.
const char* pipette_pipe_text(const pipette_pipe* pipe, size_t* length) {
  if (pipe == nullptr) return handOutEmpty(length);
  return handOut(pipe->pipe.text(), length);
}

size_t pipette_pipe_command_count(const pipette_pipe* pipe) {
  return pipe != nullptr ? pipe->pipe.commandCount() : 0;
}

void pipette_diagnostics_free(pipette_diagnostics* diagnostics) {
  delete diagnostics;
}

size_t pipette_diagnostics_count(const pipette_diagnostics* diagnostics) {
  return diagnostics != nullptr ? diagnostics->list.size() : 0;
}

int pipette_diagnostic_severity(const pipette_diagnostics* diagnostics, size_t index) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  // -1 because 0 is a real answer here, PIPETTE_SEVERITY_ERROR.
  if (d == nullptr) return -1;
  return d->severity == pd::Severity::Error ? PIPETTE_SEVERITY_ERROR : PIPETTE_SEVERITY_WARNING;
}

int pipette_diagnostic_code(const pipette_diagnostics* diagnostics, size_t index) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  // -1 again rather than 0, which would read as PIPETTE_OK.
  return d != nullptr ? codeOf(d->code) : -1;
}

const char* pipette_diagnostic_message(const pipette_diagnostics* diagnostics, size_t index,
                                       size_t* length) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  return d != nullptr ? handOut(d->message, length) : handOutEmpty(length);
}

size_t pipette_diagnostic_offset(const pipette_diagnostics* diagnostics, size_t index) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  // 0 is also a real offset, so callers bound their index by pipette_diagnostics_count instead of
  // testing this value.
  return d != nullptr ? d->offset : 0;
}

size_t pipette_diagnostic_length(const pipette_diagnostics* diagnostics, size_t index) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  return d != nullptr ? d->length : 0;
}

size_t pipette_diagnostic_command(const pipette_diagnostics* diagnostics, size_t index) {
  const pd::Diagnostic* d = diagnosticAt(diagnostics, index);
  return d != nullptr ? d->command : 0;
}

size_t pipette_character_offset(const char* text, size_t length, size_t offset) {
  // NULL gives 0 whatever the length, so no view is built on a null pointer. Otherwise, for a text
  // of "é" (two bytes) and then "x", byte offset 2 gives character offset 1.
  if (text == nullptr) return 0;
  return pd::characterOffset(std::string_view(text, length), offset);
}

int pipette_evaluate_json(const pipette_pipe* pipe, const char* record, size_t length,
                          pipette_result** result) {
  if (result == nullptr) return PIPETTE_INVALID_ARGUMENT;
  *result = nullptr;
  // Tested after *result is cleared, so every refusal except a NULL `result` leaves the caller a
  // NULL handle that can be freed.
  if (pipe == nullptr || (record == nullptr && length != 0)) return PIPETTE_INVALID_ARGUMENT;
  return guarded([&]() -> int {
    // Owned by this function until it is stored in *result. Anything thrown in between deletes it
    // first, so the caller never sees a half-filled result.
    auto* made = new pipette_result{};
    try {
      evaluateRecord(pipe->pipe, textOf(record, length), made->evaluation);
    } catch (...) {
      delete made;
      throw;
    }
    *result = made;
    // A failed pipe or record still counts as a made result: the code says what went wrong, and
    // *result holds the message and position, which the caller must free.
    return codeOf(made->evaluation.code());
  });
}

void pipette_result_free(pipette_result* result) {
  delete result;
}

int pipette_result_code(const pipette_result* result) {
  return result != nullptr ? codeOf(result->evaluation.code()) : PIPETTE_INVALID_ARGUMENT;
}

const char* pipette_result_message(const pipette_result* result, size_t* length) {
  if (result == nullptr) return handOutEmpty(length);
  // error() is null for a value, so the empty message means success as well as a NULL handle.
  const pd::Error* error = result->evaluation.result.error();
  return error != nullptr ? handOut(error->message, length) : handOutEmpty(length);
}

size_t pipette_result_error_offset(const pipette_result* result) {
  if (result == nullptr) return 0;
  const pd::Error* error = result->evaluation.result.error();
  return error != nullptr ? error->offset : 0;
}

size_t pipette_result_failed_command(const pipette_result* result) {
  return result != nullptr ? result->evaluation.failedCommand : 0;
}

size_t pipette_result_failed_offset(const pipette_result* result) {
  return result != nullptr ? result->evaluation.failedOffset : 0;
}

size_t pipette_result_failed_length(const pipette_result* result) {
  return result != nullptr ? result->evaluation.failedLength : 0;
}

size_t pipette_result_warning_count(const pipette_result* result) {
  return result != nullptr ? result->evaluation.warnings.size() : 0;
}

const char* pipette_result_warning_message(const pipette_result* result, size_t index,
                                           size_t* length) {
  const pd::Diagnostic* w = warningAt(result, index);
  return w != nullptr ? handOut(w->message, length) : handOutEmpty(length);
}

size_t pipette_result_warning_command(const pipette_result* result, size_t index) {
  const pd::Diagnostic* w = warningAt(result, index);
  return w != nullptr ? w->command : 0;
}

int pipette_result_kind(const pipette_result* result) {
  // The kind is read without asking whether the evaluation succeeded; the header gives nil as the
  // kind of an error.
  return result != nullptr ? kindOf(result->evaluation.result.value().kind()) : PIPETTE_KIND_NIL;
}

const char* pipette_kind_name(int kind) {
  if (kind < PIPETTE_KIND_NIL || kind > PIPETTE_KIND_OTHER) return "unknown";
  // Every name is a literal, so its view ends in a NUL byte.
  return pd::to_string(static_cast<Kind>(kind)).data();
}

int pipette_result_bool(const pipette_result* result, int* value) {
  if (result == nullptr || value == nullptr) return PIPETTE_INVALID_ARGUMENT;
  const pd::Value& v = result->evaluation.result.value();
  // No conversion takes place: the integer 1 is refused, and *value is written only after every
  // check has passed.
  if (!v.isBool()) return PIPETTE_INVALID_ARGUMENT;
  *value = v.asBool() ? 1 : 0;
  return PIPETTE_OK;
}

int pipette_result_int64(const pipette_result* result, int64_t* value) {
  if (result == nullptr || value == nullptr) return PIPETTE_INVALID_ARGUMENT;
  const pd::Value& v = result->evaluation.result.value();
  // Any signed width is widened to 64 bits. An unsigned value is refused even when it would fit,
  // so callers choose the getter by pipette_result_kind.
  if (!v.isSigned()) return PIPETTE_INVALID_ARGUMENT;
  *value = v.asInt64();
  return PIPETTE_OK;
}

int pipette_result_uint64(const pipette_result* result, uint64_t* value) {
  if (result == nullptr || value == nullptr) return PIPETTE_INVALID_ARGUMENT;
  const pd::Value& v = result->evaluation.result.value();
  if (!v.isUnsigned()) return PIPETTE_INVALID_ARGUMENT;
  *value = v.asUint64();
  return PIPETTE_OK;
}

int pipette_result_double(const pipette_result* result, double* value) {
  if (result == nullptr || value == nullptr) return PIPETTE_INVALID_ARGUMENT;
  const pd::Value& v = result->evaluation.result.value();
  // Both float widths are accepted, but integers are not turned into doubles.
  if (!v.isFloat()) return PIPETTE_INVALID_ARGUMENT;
  *value = v.asDouble();
  return PIPETTE_OK;
}

const char* pipette_result_text(pipette_result* result, size_t* length) {
  // Cleared first, so the NULL returned when memory runs out comes with a length of 0.
  if (length != nullptr) *length = 0;
  if (result == nullptr || !result->evaluation.ok()) return handOutEmpty(length);
  const int code = guarded([&]() -> int {
    // Rendered once and kept: later calls return the same bytes, and pointers from earlier calls
    // stay good. This write is why the handle is not const and belongs to one thread at a time.
    if (!result->text) result->text = pd::to_string(result->evaluation.result.value());
    return PIPETTE_OK;
  });
  // NULL is kept for failure alone; an error result or a NULL handle has already returned the
  // empty text above.
  if (code != PIPETTE_OK) return nullptr;
  return handOut(*result->text, length);
}

int pipette_result_json(pipette_result* result, const char** json, size_t* length) {
  // Both outputs are cleared before any check, so every failure path below leaves them NULL and 0.
  if (json != nullptr) *json = nullptr;
  if (length != nullptr) *length = 0;
  if (result == nullptr || json == nullptr || !result->evaluation.ok()) {
    return PIPETTE_INVALID_ARGUMENT;
  }
  return guarded([&]() -> int {
    if (!result->json) {
      pd::Result written = pd::WriteJSON(result->evaluation.result.value());
      // Only success is stored. A value with no JSON form, such as NaN, is tried again on each
      // call and gives its code each time.
      if (!written.ok()) return codeOf(written.code());
      // Copied into the handle because `written` ends with this block, while the pointer handed
      // out must outlive the call.
      result->json = std::string(written.value().asString());
    }
    *json = handOut(*result->json, length);
    return PIPETTE_OK;
  });
}

int pipette_evaluate_json_lenient(const char* text, size_t text_length, const char* record,
                                  size_t length, pipette_result** result) {
  if (result == nullptr) return PIPETTE_INVALID_ARGUMENT;
  *result = nullptr;
  if ((text == nullptr && text_length != 0) || (record == nullptr && length != 0)) {
    return PIPETTE_INVALID_ARGUMENT;
  }
  return guarded([&]() -> int {
    // Handled as in pipette_evaluate_json: deleted if anything is thrown, and given to the caller
    // only when complete.
    auto* made = new pipette_result{};
    try {
      evaluateRecordLeniently(textOf(text, text_length), textOf(record, length), made->evaluation);
    } catch (...) {
      delete made;
      throw;
    }
    *result = made;
    return codeOf(made->evaluation.code());
  });
}

size_t pipette_result_element_count(const pipette_result* result) {
  // An error counts as having no elements, which lets pipette_result_element use this count as its
  // whole check.
  if (result == nullptr || !result->evaluation.ok()) return 0;
  return elementCount(result->evaluation.result.value());
}

int pipette_result_element(const pipette_result* result, size_t index, pipette_result** element) {
  if (element == nullptr) return PIPETTE_INVALID_ARGUMENT;
  *element = nullptr;
  // This one comparison also refuses a NULL result, an error and a value that is no list, since
  // their count is 0. A list of three accepts indexes 0 to 2. It must stay ahead of the
  // dereference of `result` below.
  if (index >= pipette_result_element_count(result)) return PIPETTE_INVALID_ARGUMENT;
  return guarded([&]() -> int {
    const pd::Value& list = result->evaluation.result.value();
    // A fresh result starts with no warnings and no failed command, so nothing of the list's own
    // evaluation carries over.
    auto* made = new pipette_result{};
    try {
      if (const pd::List* values = list.ifList()) {
        made->evaluation.result = (*values)[index];
      } else {
        // The count was above 0 and the value is no List, so it can only be Strings. Its element
        // is a plain string and has to be wrapped in a Value.
        made->evaluation.result = pd::Value(list.asStrings()[index]);
      }
    } catch (...) {
      delete made;
      throw;
    }
    *element = made;
    return PIPETTE_OK;
  });
}

}  // extern "C"
