#include "pipette/data/text/json_key.hpp"

#include "pipette/base/utf8.hpp"

namespace pipette::data {
namespace {

int hexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the four hex digits at `at`, or -1.
long hex4(std::string_view text, std::size_t at) noexcept {
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int d = hexDigit(text[at + i]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// Appends the character of the \u escape at `at` (the backslash), a surrogate pair taken
// together; returns the bytes of text read.
std::size_t appendUnicodeEscape(std::string& out, std::string_view text, std::size_t at) {
  const long unit = hex4(text, at + 2);
  if (unit < 0) {
    out.push_back(text[at + 1]);  // not a valid escape: the reader would have refused it
    return 2;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 6 < text.size() && text[at + 6] == '\\' &&
      at + 7 < text.size() && text[at + 7] == 'u') {
    const long low = hex4(text, at + 8);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      base::appendUtf8(out,
                       static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      return 12;
    }
  }
  // A lone surrogate is U+FFFD, as appendUtf8 writes it.
  base::appendUtf8(out, static_cast<char32_t>(unit));
  return 6;
}

char escapedByte(char c) noexcept {
  switch (c) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return c;  // '"', '\\' and '/' stand for themselves
  }
}

}  // namespace

void appendJSONKeyName(std::string& out, std::string_view quoted) {
  const std::string_view inner =
      quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string_view();
  for (std::size_t pos = 0; pos < inner.size();) {
    const char c = inner[pos];
    if (c == '\\' && pos + 1 < inner.size()) {
      if (inner[pos + 1] == 'u') {
        pos += appendUnicodeEscape(out, inner, pos);
      } else {
        out.push_back(escapedByte(inner[pos + 1]));
        pos += 2;
      }
      continue;
    }
    const base::Utf8Char u = base::decodeUtf8(inner, pos);
    if (u.valid) {
      out.append(inner.substr(pos, u.size));
    } else {
      base::appendUtf8(out, base::kReplacementChar);
    }
    pos += u.size;
  }
}

bool jsonKeyNames(std::string_view quoted, std::string_view name, std::string& scratch) {
  if (quoted.size() < 2) return false;
  const std::string_view inner = quoted.substr(1, quoted.size() - 2);
  // A key of plain ASCII without escapes is its own name.
  bool plain = true;
  for (const char c : inner) plain = plain && c != '\\' && static_cast<unsigned char>(c) < 0x80;
  if (plain) return inner == name;
  scratch.clear();
  appendJSONKeyName(scratch, quoted);
  return scratch == name;
}

}  // namespace pipette::data
