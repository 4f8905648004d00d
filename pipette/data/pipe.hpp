// pipe.hpp: compiled pipes: a pipe checked once, then evaluated any number of times.
//
// Compile scans a pipe expression once, groups it into commands and checks every command against
// its command set (the built-in commands, or a caller's set, commands.hpp): unknown words, words
// and numbers run together, the number and kinds of arguments, unterminated quoted strings. A pipe
// with an error gives diagnostics, each with its place in the text, and no compiled pipe:
//
//   Compilation c = Compile("static:Bob | strtolowr");
//   EXPECT_FALSE(c.ok());
//   EXPECT_EQ(c.diagnostics[0].message,
//             "unknown command 'strtolowr'; did you mean 'strtolower'?");
//   EXPECT_EQ(c.diagnostics[0].offset, 13);
//
// A pipe that compiles is evaluated over any dataset, as often as needed and from any number of
// threads at once, without scanning it again:
//
//   Pipe pipe = *Compile("index:name | strtolower | prefix:b").pipe;
//   Evaluation e = pipe.Evaluate(Value(AnyMap{{"name", "AtEst"}}));
//   EXPECT_EQ(e.result.value(), Value("batest"));
//
// For every pipe that compiles without an error, Evaluate gives exactly the result, the error
// message and the failed index lookups that Transform (transformer.hpp) gives for the same pipe
// and dataset; Transform stays the path that accepts every text as the lexer scans it.
//
// Ownership and threads: a Pipe owns a copy of its text and keeps its command set alive; it is
// immutable, cheap to copy (copies share one compiled form), and may be evaluated by any number
// of threads at once. Evaluate only reads the dataset: it never copies it and never changes a
// reference count inside it, so threads sharing one dataset do not slow each other down. A Pipe
// moved from is the empty pipe, as Compile("") makes it: no commands, the text "", and every
// evaluation gives the dataset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/data/result.hpp"
#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

class Commands;
class DatasetView;
class RecordReader;
struct CompiledPipe;

enum class Severity : std::uint8_t {
  Error,    // the pipe does not compile (at compile time), or the evaluation failed
  Warning,  // reported, and the pipe compiles or the evaluation goes on
};

// "error" or "warning".
[[nodiscard]] PIPETTE_API std::string_view to_string(Severity severity) noexcept;

// A change to a pipe's text that mends what a diagnostic is about: the `length` bytes at
// `offset` are replaced by `replacement` (nothing removed when `length` is 0). Its place may
// differ from its diagnostic's part: the fix of "numbers carry no sign" in `add:-3` replaces the
// whole command with `subtract:3`.
struct PIPETTE_API Fix {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string replacement;

  bool operator==(const Fix&) const = default;
};

// One message about a pipe, with the part of the text it is about.
struct PIPETTE_API Diagnostic {
  Severity severity = Severity::Error;
  std::string message;      // lower case, without a trailing full stop
  std::size_t offset = 0;   // the first byte of the part, counted from 0
  std::size_t length = 0;   // the part's bytes; 0 for a place between bytes
  std::size_t command = 0;  // the command it is about, counted from 1 (empty commands are not
                            // counted); 0 when it is about no one command
  ErrorCode code = ErrorCode::Other;  // its kind (result.hpp); a warning's kind of trouble too
  // How to mend it, when the message names one way: the word meant ("did you mean"), the
  // argument quoted ("quote it"), the command that takes the number without its sign, the choice
  // meant, the number as it is read. Compiling gives fixes; evaluating gives none.
  std::optional<Fix> fix = std::nullopt;

  bool operator==(const Diagnostic&) const = default;
};

// `pipe` with the fix of every diagnostic that has one applied, as a string value; the error
// "fixes overlap at byte N" when two fixes change the same bytes (or insert at one place), or
// "fix out of the pipe at byte N" when one lies past its end, and nothing applied. Never throws:
// running out of memory is the error "out of memory".
//   Compilation c = Compile("static:a | tolowr | add:-3");
//   EXPECT_EQ(ApplyFixes("static:a | tolowr | add:-3", c.diagnostics).value(),
//             Value("static:a | tolower | subtract:3"));
[[nodiscard]] PIPETTE_API Result ApplyFixes(std::string_view pipe,
                                            std::span<const Diagnostic> diagnostics) noexcept;

// The outcome of one evaluation of a compiled pipe.
struct PIPETTE_API Evaluation {
  // The result, exactly as Transform returns it: the value, or the error (message and code) with
  // a nil value. The message is held here only.
  Result result;
  // When the evaluation failed: the command that failed, counted from 1, and the byte offset and
  // length of its text in the pipe; all 0 when it failed in no one command (memory ran out
  // around it, or the call itself was refused).
  std::size_t failedCommand = 0;
  std::size_t failedOffset = 0;
  std::size_t failedLength = 0;
  // This evaluation's failed index lookups ("index not found: KEY"), in order, each with the
  // command that recorded it.
  std::vector<Diagnostic> warnings;
  // What a caller's code threw, when it did: a command of its own (the error is then "WORD
  // failed: WHAT", or "out of memory" for std::bad_alloc), or a copy of a value of its own kind
  // ("unexpected exception: WHAT"). A binding rethrows it to raise its own exception again;
  // null otherwise, and for memory that the evaluation itself did not find.
  std::exception_ptr exception;

  [[nodiscard]] bool ok() const noexcept { return result.ok(); }
  // The error's message, or "" on success.
  [[nodiscard]] std::string_view message() const noexcept { return result.message(); }
  // The error's code, or ErrorCode::None on success.
  [[nodiscard]] ErrorCode code() const noexcept { return result.code(); }
  // When the evaluation failed, its error as a diagnostic: severity Error, a copy of the
  // message, the code, and the failed command with its span; nothing on success. Should the copy
  // find no memory, the diagnostic says "out of memory" instead.
  [[nodiscard]] std::optional<Diagnostic> error() const noexcept;
};

class PIPETTE_API Pipe {
 public:
  // Evaluates the pipe over `dataset` (Transform's datasets are maps with keys of any kind; any
  // value is accepted). Never throws: running out of memory is the error "out of memory", and
  // an exception from a caller's code is an error too (see Evaluation::exception).
  [[nodiscard]] Evaluation Evaluate(const Value& dataset) const noexcept;
  // Over an empty dataset (an empty map with keys of any kind).
  [[nodiscard]] Evaluation Evaluate() const noexcept;
  // Over the map that a caller's view stands for (dataset_view.hpp), of which only what the pipe
  // reads is asked for: one member for a pipe that begins with index, the whole map for one
  // whose first command reads it whole (or that has none), else nothing. Gives exactly what
  // Evaluate(dataset.whole()) gives; what the view throws fails the evaluation at no command.
  [[nodiscard]] Evaluation Evaluate(const DatasetView& dataset) const noexcept;

  // The key of the first command when it is index (`index:KEY`): a caller that can read one
  // member of a map dataset more cheaply than the whole map reads that one (see EvaluateMember).
  [[nodiscard]] std::optional<std::string_view> leadingIndexKey() const noexcept;
  // Evaluates the pipe over a map dataset of which the caller read only the member that the
  // first command reads: `member` is that member's value, or null when the map has no such key.
  // Gives exactly what Evaluate gives over the whole map. For a pipe whose leadingIndexKey() has
  // no value it evaluates nothing and gives the error "EvaluateMember of a pipe that does not
  // begin with index".
  [[nodiscard]] Evaluation EvaluateMember(const Value* member) const noexcept;

  // Pipes over JSON records, and batches (pipe_json.cpp).
  //
  // EvaluateJSON evaluates the pipe over the JSON record `record` (one line of JSON Lines: a JSON
  // object), read as `pipette --lines` reads it (record_reader.hpp): when the pipe begins with
  // `index:KEY` only that member is built (after the whole text is checked), else the whole
  // record. It gives exactly what Evaluate(ReadJSONDataset(record).value()) gives; a record that
  // cannot be read gives ReadJSONDataset's error as the result's, its code and offset included
  // ("json: invalid character 'x' at offset 6", ErrorCode::JsonSyntax, offset 6), in no command
  // (failedCommand 0), and nothing is evaluated. Example:
  //   EXPECT_EQ(Compile("index:n | add:1").pipe->EvaluateJSON(R"({"n":41})").result.value(),
  //             Value::Int64(42));
  // This form reads with a reader of the calling thread's own, kept for the thread's later calls
  // and freed when the thread ends. `padded`: RecordReader::kPadding bytes after the text can be
  // read, so that it is not copied.
  [[nodiscard]] Evaluation EvaluateJSON(std::string_view record,
                                        bool padded = false) const noexcept;
  // The same with the caller's reader (one per thread), for a caller that keeps its own.
  [[nodiscard]] Evaluation EvaluateJSON(std::string_view record, RecordReader& reader,
                                        bool padded = false) const noexcept;
  // Batches: evaluates datasets[i] (or records[i], as EvaluateJSON does) into out[i], for every i
  // below the smaller of the two sizes, and returns that count; the other evaluations in `out`
  // are left as they were. One call serves a whole batch, so that a binding crosses its boundary
  // (and releases its interpreter's lock) once per batch. The JSON form reads with `reader`, or
  // with the calling thread's own when it is null.
  std::size_t EvaluateBatch(std::span<const Value> datasets,
                            std::span<Evaluation> out) const noexcept;
  std::size_t EvaluateJSONBatch(std::span<const std::string_view> records,
                                std::span<Evaluation> out,
                                RecordReader* reader = nullptr) const noexcept;
  // The same over caller's views; a null view gives the error "EvaluateBatch of a null dataset
  // view" (ErrorCode::InvalidArgument) in its evaluation.
  std::size_t EvaluateBatch(std::span<const DatasetView* const> datasets,
                            std::span<Evaluation> out) const noexcept;

  // The pipe's text, as compiled.
  [[nodiscard]] const std::string& text() const noexcept;
  // The number of commands (empty ones not counted).
  [[nodiscard]] std::size_t commandCount() const noexcept;
  // The byte offset and length of a command's text, by its number (counted from 1).
  [[nodiscard]] std::pair<std::size_t, std::size_t> commandSpan(std::size_t command) const noexcept;
  // The warnings of compiling (a pipe with an error does not compile).
  [[nodiscard]] const std::vector<Diagnostic>& warnings() const noexcept;

 private:
  friend struct CompileAccess;
  friend struct EvaluationAccess;
  template <class Run>
  void evaluateInto(Run run, Evaluation& evaluation) const noexcept;
  template <class Run>
  Evaluation evaluateWith(Run run) const noexcept;
  [[nodiscard]] const CompiledPipe& compiled() const noexcept;
  explicit Pipe(std::shared_ptr<const CompiledPipe> compiled) noexcept
      : compiled_(std::move(compiled)) {}
  std::shared_ptr<const CompiledPipe> compiled_;
};

// The outcome of compiling: a pipe exactly when no diagnostic is an error, and every diagnostic
// (errors and warnings) in the order of the text.
struct PIPETTE_API Compilation {
  std::optional<Pipe> pipe;
  std::vector<Diagnostic> diagnostics;

  [[nodiscard]] bool ok() const noexcept { return pipe.has_value(); }
};

// Compiles `pipe` against the built-in commands. Never throws; running out of memory gives one
// error diagnostic, "out of memory".
[[nodiscard]] PIPETTE_API Compilation Compile(std::string_view pipe) noexcept;
// Compiles `pipe` against `commands`: the built-in commands and the caller's own. The compiled
// pipe keeps the command set alive, as it was at this call.
[[nodiscard]] PIPETTE_API Compilation Compile(std::string_view pipe,
                                              const Commands& commands) noexcept;

// The character offset of byte `offset` of `text`, for callers that count characters rather
// than bytes (a diagnostic's offset and length are bytes of the pipe text): the number of
// characters that begin before that byte, a character being a UTF-8 sequence or one byte that
// begins none (as the commands read text). An offset inside a character counts that character;
// one past the end gives the number of characters of the whole text.
//
// Example:
//   EXPECT_EQ(characterOffset("static:é | nop", 12), 11);  // the "n" of nop
[[nodiscard]] PIPETTE_API std::size_t characterOffset(std::string_view text,
                                                      std::size_t offset) noexcept;

}  // namespace pipette::data
