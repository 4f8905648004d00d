#include "pipette/data/text/number_parse.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "pipette/base/float_text.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::data {
namespace {

constexpr std::string_view kInvalidSyntax = "invalid syntax";
constexpr std::string_view kOutOfRange = "value out of range";

Error parseError(std::string_view what, std::string_view text, std::string_view reason) {
  std::string message = "parsing ";
  message += what;
  message += ' ';
  appendQuoted(message, text);
  message += ": ";
  message += reason;
  return Error{std::move(message), ErrorCode::InvalidNumber};
}

bool isDecimalDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

bool isHexDigit(char c) noexcept {
  return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char asciiLower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Whether `text` is `lowerWord` in any mix of ASCII letter case.
bool isWordIgnoringCase(std::string_view text, std::string_view lowerWord) noexcept {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (asciiLower(text[i]) != lowerWord[i]) return false;
  }
  return true;
}

// Checks the syntax of a float literal's magnitude (after its sign, and after the 0x of the hex
// form) and gives the text that std::from_chars then reads: the literal itself, or, when it holds
// underscores, a copy without them. One pass over the text.
class LiteralCleaner {
 public:
  LiteralCleaner(std::string_view text, bool hex) noexcept : text_(text), hex_(hex) {}

  // The literal without underscores, or nothing when the syntax is wrong. The view refers to the
  // text or to this cleaner.
  [[nodiscard]] std::optional<std::string_view> clean() {
    if (hex_ && isUnderscoreAt(pos_) && isDigitAt(pos_ + 1, true)) skipUnderscore();
    std::size_t mantissaDigits = readDigits(hex_);
    if (accept('.')) mantissaDigits += readDigits(hex_);
    if (mantissaDigits == 0) return std::nullopt;
    if (accept(hex_ ? 'p' : 'e') || accept(hex_ ? 'P' : 'E')) {
      if (!accept('+')) accept('-');
      if (readDigits(/*hex=*/false) == 0) return std::nullopt;
    } else if (hex_) {
      return std::nullopt;  // the hex form requires its binary exponent
    }
    if (pos_ != text_.size()) return std::nullopt;
    if (copiedUpTo_ == 0) return text_;
    withoutUnderscores_.append(text_.substr(copiedUpTo_));
    return std::string_view(withoutUnderscores_);
  }

 private:
  [[nodiscard]] bool isDigitAt(std::size_t i, bool hex) const noexcept {
    return i < text_.size() && (hex ? isHexDigit(text_[i]) : isDecimalDigit(text_[i]));
  }
  [[nodiscard]] bool isUnderscoreAt(std::size_t i) const noexcept {
    return i < text_.size() && text_[i] == '_';
  }

  // Copies the text since the last underscore and steps over the one at the cursor.
  void skipUnderscore() {
    if (copiedUpTo_ == 0) withoutUnderscores_.reserve(text_.size());
    withoutUnderscores_.append(text_.substr(copiedUpTo_, pos_ - copiedUpTo_));
    copiedUpTo_ = ++pos_;
  }

  // Digits, with single underscores between two of them; returns how many digits were read.
  std::size_t readDigits(bool hex) {
    std::size_t count = 0;
    while (true) {
      if (isDigitAt(pos_, hex)) {
        ++pos_;
        ++count;
      } else if (count > 0 && isUnderscoreAt(pos_) && isDigitAt(pos_ + 1, hex)) {
        skipUnderscore();
      } else {
        return count;
      }
    }
  }

  bool accept(char c) noexcept {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  std::string_view text_;
  bool hex_;
  std::size_t pos_ = 0;
  std::size_t copiedUpTo_ = 0;  // 0 until the first underscore is skipped, past it from then on
  std::string withoutUnderscores_;
};

}  // namespace

Result parseInteger(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return parseError("integer", text, kInvalidSyntax);
  // Accumulate the magnitude on unsigned; the negative range reaches one further.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!isDecimalDigit(c)) return parseError("integer", text, kInvalidSyntax);
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  if (overflow) return parseError("integer", text, kOutOfRange);
  const auto value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return Value::Int64(value);
}

Result parseFloat(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  const bool signedText = !body.empty() && (body[0] == '+' || body[0] == '-');
  if (signedText) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (isWordIgnoringCase(body, "inf") || isWordIgnoringCase(body, "infinity")) {
    const double inf = std::numeric_limits<double>::infinity();
    return Value::Float64(negative ? -inf : inf);
  }
  if (!signedText && isWordIgnoringCase(body, "nan")) {
    return Value::Float64(std::numeric_limits<double>::quiet_NaN());
  }
  const bool hex = body.size() >= 2 && body[0] == '0' && asciiLower(body[1]) == 'x';
  if (hex) body.remove_prefix(2);

  LiteralCleaner cleaner(body, hex);
  const std::optional<std::string_view> literal = cleaner.clean();
  if (!literal) return parseError("float", text, kInvalidSyntax);
  const base::FloatText read =
      base::readFloatText(*literal, hex ? std::chars_format::hex : std::chars_format::general);
  if (read.status == base::FloatStatus::kInvalid || read.consumed != literal->size()) {
    return parseError("float", text, kInvalidSyntax);
  }
  if (read.status == base::FloatStatus::kOverflow) {
    return parseError("float", text, kOutOfRange);
  }
  // An underflow reads as zero; the literal carries no sign, so the sign is applied here.
  return Value::Float64(negative ? -read.value : read.value);
}

Result parseBool(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "true", "True", "TRUE"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0",     "f",     "F",
                                                             "false", "False", "FALSE"};
  for (const std::string_view word : kTrue) {
    if (text == word) return Value(true);
  }
  for (const std::string_view word : kFalse) {
    if (text == word) return Value(false);
  }
  return parseError("boolean", text, kInvalidSyntax);
}

}  // namespace pipette::data
