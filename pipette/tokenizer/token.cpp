#include "pipette/tokenizer/token.hpp"

#include <cmath>
#include <limits>

#include "pipette/base/float_text.hpp"
#include "pipette/tokenizer/string_settings.hpp"

namespace pipette::tokenizer {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Up to this many digits a decimal number fits an int64 with no test for overflow.
constexpr std::size_t kDigitsThatFit = 18;

// Digits in decimal, saturating at the largest int64; 0 when a byte is not a digit. The usual
// short number is read in one pass; only a longer one is tested for overflow at every digit.
std::int64_t readDecimalDigits(std::string_view digits) noexcept {
  if (digits.size() <= kDigitsThatFit) {
    std::uint64_t value = 0;
    for (const char c : digits) {
      const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(c)) - '0';
      if (digit > 9) return 0;
      value = value * 10 + digit;
    }
    return static_cast<std::int64_t>(value);
  }
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (static_cast<std::uint64_t>(kInt64Max) - digit) / 10) return kInt64Max;
    value = value * 10 + digit;
  }
  return static_cast<std::int64_t>(value);
}

bool holdsUnderscore(std::string_view text) noexcept {
  return text.find('_') != std::string_view::npos;
}

}  // namespace

std::int64_t Token::ValueInt() const noexcept {
  if (key == TokenInteger) return readDecimalDigits(value);
  if (key != TokenFloat) return 0;
  const double f = ValueFloat();
  // -2^63 <= f < 2^63 is the range an int64 holds; NaN fails both tests.
  if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0)) return kInt64Min;
  // Drops the fraction toward zero, so -2.9 gives -2.
  return static_cast<std::int64_t>(std::trunc(f));
}

double Token::ValueFloat() const noexcept {
  if (key == TokenInteger) return static_cast<double>(ValueInt());
  if (key != TokenFloat || holdsUnderscore(value)) return 0;
  const base::FloatText read = base::readFloatText(value);
  if (read.status == base::FloatStatus::kInvalid) return 0;
  return read.value;
}

UnescapedValue Token::ValueUnescaped() const {
  if (string == nullptr) return UnescapedValue(value);
  std::string_view inner = value;
  const std::string_view start = string->StartToken;
  const std::string_view end = string->EndToken;
  // Each test is made on the whole value by itself; when the two would overlap (a lone quote)
  // nothing is left.
  const bool hasStart = !start.empty() && inner.starts_with(start);
  const bool hasEnd = !end.empty() && inner.ends_with(end);
  const std::size_t from = hasStart ? start.size() : 0;
  std::size_t to = inner.size() - (hasEnd ? end.size() : 0);
  if (to < from) to = from;
  inner = inner.substr(from, to - from);

  const char escape = string->EscapeSymbol;
  if (escape == 0) return UnescapedValue(inner);
  const std::size_t first = inner.find(escape);
  // Without an escape byte that has a byte after it there is nothing to replace, and no new string
  // is built.
  if (first == std::string_view::npos || first + 1 >= inner.size()) return UnescapedValue(inner);

  std::string out;
  out.reserve(inner.size());
  out.append(inner.substr(0, first));
  for (std::size_t i = first; i < inner.size(); ++i) {
    const char c = inner[i];
    // An escape as the very last byte has no partner and is kept as it is.
    if (c != escape || i + 1 >= inner.size()) {
      out.push_back(c);
      continue;
    }
    const char second = inner[++i];
    const auto mapped = string->SpecSymbols.find(second);
    // The pair shrinks to one byte: the mapped one, or the second byte itself when the table lacks
    // it, so an escaped quote becomes a plain quote.
    out.push_back(mapped != string->SpecSymbols.end() ? mapped->second : second);
  }
  return UnescapedValue(std::move(out));
}

std::string Token::ValueUnescapedString() const {
  return ValueUnescaped().str();
}

std::string Token::String() const {
  std::string out;
  out.reserve(80 + value.size());
  out += "{\n\tId: ";
  out += std::to_string(id);
  out += "\n\tKey: ";
  out += std::to_string(key);
  out += "\n\tValue: ";
  out += value;
  out += "\n\tPosition: ";
  out += std::to_string(offset);
  out += "\n\tIndent: ";
  out += std::to_string(indent.size());
  out += " bytes\n\tLine: ";
  out += std::to_string(line);
  out += "\n}";
  return out;
}

}  // namespace pipette::tokenizer
