// result.hpp: the outcome of an evaluation or a command: a Value, or an error.
//
// Failures are values, never exceptions: every command, the evaluator and Transform return a
// Result. When the error is set, the value is nil and is to be ignored.
//
// Every error carries an ErrorCode, its kind, beside its message: a caller decides on the code
// (out of memory, a JSON text that does not decode, a command the value does not serve) and
// shows the message, which is fixed English text.
//
// Example:
//   Result r = transformer.Transform("static:7 | divide:0");
//   EXPECT_FALSE(r.ok());
//   EXPECT_EQ(r.message(), "divide by zero");
//   EXPECT_EQ(r.code(), ErrorCode::DivideByZero);
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// The kind of an error, of an evaluation's or of a compile diagnostic's. The numbers are stable:
// a code keeps its number in every release, new codes are added at the end, and the C API
// (pipette/capi/pipette.h) gives each the same integer.
enum class ErrorCode : std::uint8_t {
  // No error: the code of a success.
  None = 0,
  // An error made without a code (Error{"..."}), as a caller's command may return it.
  Other = 1,
  // Memory ran out; the message is "out of memory".
  OutOfMemory = 2,
  // A result (or a decoded dataset) would pass the size limits of limits.hpp.
  ResultTooLarge = 3,
  // A JSON text that does not decode: its syntax, a number out of range, nesting deeper than
  // kMaxNestingDepth, text after the value, a dataset that is not an object. Error::offset is the
  // byte of the text where it fails.
  JsonSyntax = 4,
  // A value that JSON text cannot hold: NaN or an infinity, a map key that is no string, a
  // caller's value of another type, nesting deeper than kMaxNestingDepth.
  JsonUnsupported = 5,
  // A command that the kind of the current value does not serve ("... is not a valid command
  // for value of type ..."), or that no kind serves.
  InvalidCommand = 6,
  // At compile time: a word that is no command of the set.
  UnknownCommand = 7,
  // A command without an argument that it needs.
  MissingArgument = 8,
  // An argument that the command cannot use: too many, of the wrong kind, a negative count, an
  // index command with other than one argument; or a call's argument that does not fit it.
  InvalidArgument = 9,
  // Text that does not read as the number or boolean asked for, or a number outside the range
  // of the kind it converts to.
  InvalidNumber = 10,
  // Text that is not valid in the encoding it is decoded from (Base64, URL escapes).
  InvalidEncoding = 11,
  // A division or modulo by zero.
  DivideByZero = 12,
  // The warning of an index lookup that found nothing ("index not found: KEY").
  IndexNotFound = 13,
  // A caller's command threw ("WORD failed: WHAT").
  CommandFailed = 14,
  // A facility the platform does not offer (a digest that the crypto library does not have).
  Unavailable = 15,
  // At compile time: text that does not read as commands: an unterminated quoted string, a zero
  // byte, words and numbers run together.
  PipeSyntax = 16,
  // A caller's command definition that Commands::Define refuses.
  InvalidDefinition = 17,
};

// The code's name in snake case, as bindings show it: "none", "out_of_memory", "json_syntax",
// ...; "unknown" for a number that names no code.
[[nodiscard]] constexpr std::string_view to_string(ErrorCode code) noexcept {
  switch (code) {
    case ErrorCode::None:
      return "none";
    case ErrorCode::Other:
      return "other";
    case ErrorCode::OutOfMemory:
      return "out_of_memory";
    case ErrorCode::ResultTooLarge:
      return "result_too_large";
    case ErrorCode::JsonSyntax:
      return "json_syntax";
    case ErrorCode::JsonUnsupported:
      return "json_unsupported";
    case ErrorCode::InvalidCommand:
      return "invalid_command";
    case ErrorCode::UnknownCommand:
      return "unknown_command";
    case ErrorCode::MissingArgument:
      return "missing_argument";
    case ErrorCode::InvalidArgument:
      return "invalid_argument";
    case ErrorCode::InvalidNumber:
      return "invalid_number";
    case ErrorCode::InvalidEncoding:
      return "invalid_encoding";
    case ErrorCode::DivideByZero:
      return "divide_by_zero";
    case ErrorCode::IndexNotFound:
      return "index_not_found";
    case ErrorCode::CommandFailed:
      return "command_failed";
    case ErrorCode::Unavailable:
      return "unavailable";
    case ErrorCode::PipeSyntax:
      return "pipe_syntax";
    case ErrorCode::InvalidDefinition:
      return "invalid_definition";
  }
  return "unknown";
}

// An error: a fixed English message, lower case, and its kind.
struct PIPETTE_API Error {
  std::string message;
  ErrorCode code = ErrorCode::Other;
  // For ErrorCode::JsonSyntax, the byte of the JSON text where decoding failed (also written in
  // the message, "... at offset N"); 0 for every other code.
  std::size_t offset = 0;

  bool operator==(const Error&) const = default;
};

// A value or an error. It holds one of them at a time, so an error costs a result no room beside
// its value: a Result is no larger than a Value and an Error with a flag.
class [[nodiscard]] PIPETTE_API Result {
 public:
  // Success with `value` (nil by default).
  Result() noexcept : value_() {}
  Result(Value&& value) noexcept : value_(std::move(value)) {}  // NOLINT: success converts
  Result(const Value& value) : value_(value) {}                 // NOLINT: success converts
  // Success with a string: the string is moved straight into the value, once.
  Result(std::string&& text) noexcept : value_(std::move(text)) {}  // NOLINT: success converts
  // Failure: the value is nil.
  Result(Error error) noexcept : error_(std::move(error)), failed_(true) {}  // NOLINT: converts

  Result(const Result& other) : failed_(other.failed_) {
    if (failed_) {
      new (&error_) Error(other.error_);
    } else {
      new (&value_) Value(other.value_);
    }
  }
  Result(Result&& other) noexcept : failed_(other.failed_) {
    if (failed_) {
      new (&error_) Error(std::move(other.error_));
    } else {
      new (&value_) Value(std::move(other.value_));
    }
  }
  Result& operator=(const Result& other) {
    if (this != &other) *this = Result(other);
    return *this;
  }
  Result& operator=(Result&& other) noexcept {
    if (this == &other) return *this;
    if (failed_ == other.failed_) {
      if (failed_) {
        error_ = std::move(other.error_);
      } else {
        value_ = std::move(other.value_);
      }
      return *this;
    }
    destroy();
    failed_ = other.failed_;
    if (failed_) {
      new (&error_) Error(std::move(other.error_));
    } else {
      new (&value_) Value(std::move(other.value_));
    }
    return *this;
  }
  ~Result() { destroy(); }

  [[nodiscard]] bool ok() const noexcept { return !failed_; }
  // The value, as a reference into this result; from a temporary result, as a value of its own
  // (moved out), so that `const Value& v = t.Transform(pipe).value();` holds it for as long as
  // `v` lives instead of referring into the result that dies at the end of the statement. Nil
  // when the result is an error.
  [[nodiscard]] const Value& value() const& noexcept { return failed_ ? nil() : value_; }
  [[nodiscard]] Value value() && noexcept { return failed_ ? Value() : std::move(value_); }
  // The error, or null on success; it lives as long as this result and is not changed.
  [[nodiscard]] const Error* error() const noexcept { return failed_ ? &error_ : nullptr; }
  // The error's message, or "" on success.
  [[nodiscard]] std::string_view message() const noexcept {
    return failed_ ? std::string_view(error_.message) : std::string_view();
  }
  // The error's code, or ErrorCode::None on success.
  [[nodiscard]] ErrorCode code() const noexcept { return failed_ ? error_.code : ErrorCode::None; }

 private:
  static const Value& nil() noexcept {
    static const Value kNil;
    return kNil;
  }
  void destroy() noexcept {
    if (failed_) {
      error_.~Error();
    } else {
      value_.~Value();
    }
  }

  union {
    Value value_;
    Error error_;
  };
  bool failed_ = false;
};

}  // namespace pipette::data
