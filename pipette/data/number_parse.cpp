/*
 * Parses decimal integer text with an optional sign into an int64 value; a failure becomes an
 * error that quotes the whole input and gives the reason.
 */
#include "pipette/data/number_parse.hpp"

#include <cstdint>
#include <limits>

#include "pipette/data/quote.hpp"

namespace pipette::data {
namespace {

Error parseError(std::string_view what, std::string_view text, std::string_view reason) {
  std::string message = "parsing ";
  message += what;
  message += ' ';
  appendQuoted(message, text);
  message += ": ";
  message += reason;
  return Error{std::move(message)};
}

}  // namespace

Result parseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Catches both empty text and a sign alone.
  if (i == text.size()) return parseError("integer", text, "invalid syntax");
  // Accumulate the magnitude on unsigned; the negative range reaches one further.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return parseError("integer", text, "invalid syntax");
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so magnitude never passes limit. After 922337203685477580, the
    // digit 8 gives (limit - 8) / 10 = 922337203685477579 and overflows; with a minus sign, limit
    // is one higher and the digit fits.
    if (magnitude > (limit - digit) / 10) {
      // The loop goes on, so that a later non-digit is still reported as invalid syntax rather
      // than as out of range.
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (overflow) return parseError("integer", text, "value out of range");
  // Negated while unsigned, since the magnitude of the int64 minimum does not fit in an int64.
  const auto value = negative ? static_cast<std::int64_t>(0 - magnitude)
                              : static_cast<std::int64_t>(magnitude);
  return Value::Int64(value);
}

// Placeholder until the float and boolean syntax lands.
Result parseFloat(std::string_view text) { return parseError("float", text, "invalid syntax"); }
Result parseBool(std::string_view text) { return parseError("boolean", text, "invalid syntax"); }

}  // namespace pipette::data
