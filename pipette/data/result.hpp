// result.hpp: the outcome of an evaluation or a command: a Value, or an error.
//
// Failures are values, never exceptions: every command, the evaluator and Transform return a
// Result. When the error is set, the value is nil and is to be ignored.
//
// Example:
//   Result r = transformer.Transform("static:7 | divide:0");
//   EXPECT_FALSE(r.ok());
//   EXPECT_EQ(r.message(), "divide by zero");
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pipette/data/value.hpp"
#include "pipette/tokenizer/export.hpp"

namespace pipette::data {

// An error: a fixed English message, lower case.
struct PIPETTE_API Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

class [[nodiscard]] PIPETTE_API Result {
 public:
  // Success with `value` (nil by default).
  Result() noexcept = default;
  Result(Value&& value) noexcept : value_(std::move(value)) {}  // NOLINT: success converts
  Result(const Value& value) : value_(value) {}                 // NOLINT: success converts
  // Success with a string: the string is moved straight into the value, once.
  Result(std::string&& text) noexcept : value_(std::move(text)) {}  // NOLINT: success converts
  // Failure: the value is nil.
  Result(Error error) noexcept : error_(std::move(error)) {}  // NOLINT: failure converts

  [[nodiscard]] bool ok() const noexcept { return !error_.has_value(); }
  // The value, as a reference into this result; from a temporary result, as a value of its own
  // (moved out), so that `const Value& v = t.Transform(pipe).value();` holds it for as long as
  // `v` lives instead of referring into the result that dies at the end of the statement.
  [[nodiscard]] const Value& value() const& noexcept { return value_; }
  [[nodiscard]] Value value() && noexcept { return std::move(value_); }
  [[nodiscard]] const std::optional<Error>& error() const noexcept { return error_; }
  // The error's message, or "" on success.
  [[nodiscard]] std::string_view message() const noexcept {
    return error_ ? std::string_view(error_->message) : std::string_view();
  }

 private:
  Value value_;
  std::optional<Error> error_;
};

}  // namespace pipette::data
