#include "pipette/data/json_prepared_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "pipette/data/number_format.hpp"
#include "pipette/data/quote.hpp"
#include "pipette/tokenizer/utf8.hpp"

namespace pipette::data::json {
namespace {

constexpr bool isPrintableAscii(unsigned char b) noexcept {
  return b >= 0x20 && b < 0x7F;
}

// A byte of a character shown in single quotes: printable ASCII as itself (' and \ after a
// backslash), anything else escaped as every message escapes raw bytes.
void appendEscapedByte(std::string& out, unsigned char b) {
  if (!isPrintableAscii(b)) {
    appendByteEscape(out, b);
    return;
  }
  if (b == '\'' || b == '\\') out.push_back('\\');
  out.push_back(static_cast<char>(b));
}

// Appends the character that starts at `pos` (all bytes of a valid UTF-8 sequence, one byte
// otherwise) in its escaped form. REQUIRES: pos < text.size().
void appendEscapedCharacter(std::string& out, std::string_view text, std::size_t pos) {
  const std::size_t size = tokenizer::decodeUtf8(text, pos).size;
  for (std::size_t i = pos; i < pos + size; ++i) {
    appendEscapedByte(out, static_cast<unsigned char>(text[i]));
  }
}

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// What a byte is to the scan. Outside strings, token bytes (digits, letters, signs: anything
// but white space, structure, quotes and NUL) make up runs; inside strings, plain bytes (token
// bytes too, and white space and structure) need no look.
enum class ByteClass : unsigned char {
  kToken,          // part of a run outside strings; plain inside them
  kPlainInString,  // a boundary outside strings (white space, structure); plain inside them
  kSpecial,        // a quote, a backslash, a control character or a byte of 0x80 and above
};

constexpr std::array<ByteClass, 256> kByteClass = [] {
  std::array<ByteClass, 256> classes{};
  for (std::size_t b = 0; b < 256; ++b) {
    classes[b] = ByteClass::kToken;
    if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') classes[b] = ByteClass::kSpecial;
  }
  for (const unsigned char b : {' ', '[', ']', '{', '}', ':', ','}) {
    classes[b] = ByteClass::kPlainInString;
  }
  // Outside strings these end a run like the others; inside they are control characters.
  for (const unsigned char b : {'\t', '\n', '\r'}) classes[b] = ByteClass::kSpecial;
  return classes;
}();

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
  appendEscapedCharacter(out, text, pos);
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
  const std::size_t size = text.size();
  std::size_t i = 0;
  // Where the token being scanned began: a string's opening quote, or the byte after the last
  // boundary outside strings.
  std::size_t tokenStart = 0;
  const auto endToken = [&](std::size_t end) {
    longestToken_ = std::max(longestToken_, end - tokenStart);
  };
  for (;;) {
    // Outside strings: a run of token bytes up to the next boundary.
    while (i < size && kByteClass[static_cast<unsigned char>(text[i])] == ByteClass::kToken) ++i;
    endToken(i);
    if (i == size) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\0') {
      fault_ = Fault{i, describeCharacterAt(text, i)};
      break;
    }
    if (b != '"') {
      tokenStart = ++i;
      continue;
    }
    // A string, from its opening quote at i.
    tokenStart = i++;
    bool closed = false;
    while (i < size && !closed && !fault_) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (kByteClass[c] == ByteClass::kPlainInString || kByteClass[c] == ByteClass::kToken) {
        ++i;
      } else if (c == '"') {
        closed = true;
        ++i;
      } else if (c == '\\') {
        const std::optional<std::size_t> next = scanEscape(i);
        if (!next) break;
        i = *next;
      } else if (c < 0x20) {
        fault_ = Fault{i, describeCharacterAt(text, i) + " in string literal"};
      } else {
        i = scanNonAscii(i);
      }
    }
    endToken(i);
    if (!closed) break;
    tokenStart = i;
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
