#include "pipette/data/text/json_prepared_text.hpp"

#include <cstdint>

#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/quote.hpp"
#include "pipette/tokenizer/utf8.hpp"

namespace pipette::data::json {
namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

constexpr bool isHexDigit(unsigned char b) noexcept {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}

constexpr unsigned hexValue(unsigned char b) noexcept {
  if (b <= '9') return b - '0';
  if (b <= 'F') return b - 'A' + 10;
  return b - 'a' + 10;
}

constexpr bool isHighSurrogate(unsigned code) noexcept {
  return code >= 0xD800 && code <= 0xDBFF;
}
constexpr bool isLowSurrogate(unsigned code) noexcept {
  return code >= 0xDC00 && code <= 0xDFFF;
}

}  // namespace

// "invalid character 'x'", or "unexpected end of input" when `pos` is the end of the text.
std::string describeCharacterAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return "unexpected end of input";
  std::string out = "invalid character '";
  appendEscapedCharacter(out, text, pos, '\'');
  out.push_back('\'');
  return out;
}

Error errorAt(std::string_view fault, std::size_t offset) {
  std::string message = "json: ";
  message.append(fault);
  message.append(" at offset ");
  appendUnsigned(message, offset);
  return Error{std::move(message)};
}

void PreparedText::scan() {
  const std::string_view text = original_;
  std::size_t i = 0;
  bool inString = false;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!inString) {
      if (b == '\0') {
        fault_ = Fault{i, describeCharacterAt(text, i)};
        break;
      }
      inString = b == '"';
      if (b == ',' || b == '[' || b == '{') ++values_;
      ++i;
    } else if (b == '"') {
      inString = false;
      ++i;
    } else if (b == '\\') {
      const std::optional<std::size_t> next = scanEscape(i);
      if (!next) break;
      i = *next;
    } else if (b < 0x20) {
      fault_ = Fault{i, describeCharacterAt(text, i) + " in string literal"};
      break;
    } else if (b >= 0x80) {
      i = scanNonAscii(i);
    } else {
      ++i;
    }
  }
  if (changed_) copyUpTo(text.size());
}

std::optional<std::size_t> PreparedText::scanEscape(std::size_t backslash) {
  if (backslash + 1 >= original_.size()) return std::nullopt;
  switch (original_[backslash + 1]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return backslash + 2;
    case 'u':
      return scanUnicodeEscape(backslash);
    default:
      noteInvalidEscape(backslash + 1);
      return std::nullopt;
  }
}

std::optional<std::size_t> PreparedText::scanUnicodeEscape(std::size_t backslash) {
  const std::string_view text = original_;
  // The code of the four hex digits at `pos`, or nullopt when they are not four hex digits.
  const auto hex4 = [&text](std::size_t pos) -> std::optional<unsigned> {
    if (pos > text.size() || text.size() - pos < 4) return std::nullopt;
    unsigned code = 0;
    for (std::size_t k = pos; k < pos + 4; ++k) {
      const auto b = static_cast<unsigned char>(text[k]);
      if (!isHexDigit(b)) return std::nullopt;
      code = code << 4 | hexValue(b);
    }
    return code;
  };
  const std::size_t digits = backslash + 2;
  const std::optional<unsigned> code = hex4(digits);
  if (!code) {
    for (std::size_t k = digits; k < digits + 4 && k < text.size(); ++k) {
      if (!isHexDigit(static_cast<unsigned char>(text[k]))) {
        noteInvalidEscape(k);
        break;
      }
    }
    return std::nullopt;
  }
  const std::size_t next = backslash + 6;
  if (isHighSurrogate(*code) && next + 1 < text.size() && text[next] == '\\' &&
      text[next + 1] == 'u') {
    const std::optional<unsigned> low = hex4(next + 2);
    if (low && isLowSurrogate(*low)) return next + 6;
  }
  if (isHighSurrogate(*code) || isLowSurrogate(*code)) {
    // A surrogate that is not half of a pair stands for no character: read it as U+FFFD.
    copyUpTo(digits);
    copy_.append("fffd");
    copied_ = next;
  }
  return next;
}

std::size_t PreparedText::scanNonAscii(std::size_t pos) {
  const tokenizer::Utf8Char c = tokenizer::decodeUtf8(original_, pos);
  if (c.valid) return pos + c.size;
  copyUpTo(pos);
  copy_.append(kReplacementUtf8, 3);
  copied_ = pos + 1;
  replaced_.push_back(pos);
  return pos + 1;
}

}  // namespace pipette::data::json
