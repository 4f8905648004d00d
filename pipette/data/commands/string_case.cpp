// The string commands that change case, add affixes, reverse, measure, test or pass the value on:
// toupper, tolower, ucfirst, ucwords, trim, prefix, suffix, reverse, length, empty, equals, nop,
// tostring.
//
// Character-wise commands decode with tokenizer::decodeUtf8: a byte that begins no valid UTF-8
// sequence is one character, U+FFFD. ucfirst and ucwords write U+FFFD only where they map a
// character (the first one, or a word start) and copy every other byte unchanged; toupper,
// tolower and reverse write every invalid byte as U+FFFD. So toupper, tolower, reverse and
// ucwords may make a string up to three times as long, and fail with "result too large" when
// the result would pass kMaxResultSize (limits.hpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pipette/data/limits.hpp"
#include "pipette/data/commands/string_handlers.hpp"
#include "pipette/data/text/unicode.hpp"
#include "pipette/data/vocabulary.hpp"
#include "pipette/tokenizer/utf8.hpp"

namespace pipette::data {
namespace {

using tokenizer::appendUtf8;
using tokenizer::decodeUtf8;
using tokenizer::Utf8Char;

[[nodiscard]] bool isContinuationByte(char b) noexcept {
  return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

// Appends the upper-case form of the character at `pos` and returns the position after it.
std::size_t appendUpperCharacter(std::string& out, std::string_view value, std::size_t pos) {
  const auto b = static_cast<unsigned char>(value[pos]);
  if (b < 0x80) {
    out.push_back(static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b));
    return pos + 1;
  }
  const Utf8Char ch = decodeUtf8(value, pos);
  appendUtf8(out, simpleUpper(ch.code));
  return pos + ch.size;
}

std::string upperFirst(std::string_view value) {
  std::string out;
  if (value.empty()) return out;
  out.reserve(value.size() + 2);
  const std::size_t rest = appendUpperCharacter(out, value, 0);
  out.append(value.substr(rest));
  return out;
}

// A word starts at the first character and at each character right after a space (U+0020). A
// byte 0x20 is always a whole character, and the byte after it always starts one, so the walk
// can copy bytes and decode only at word starts.
std::string upperWords(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  std::size_t pos = 0;
  while (pos < value.size()) {
    if (pos == 0 || value[pos - 1] == ' ') {
      pos = appendUpperCharacter(out, value, pos);
    } else {
      out.push_back(value[pos]);
      ++pos;
    }
  }
  return out;
}

// The length of the white space at the start of `value`.
std::size_t leadingWhiteSpace(std::string_view value) noexcept {
  std::size_t pos = 0;
  while (pos < value.size()) {
    const Utf8Char ch = decodeUtf8(value, pos);
    if (!isWhiteSpace(ch.code)) break;
    pos += ch.size;
  }
  return pos;
}

// The length of `value` without the white space at its end. Walking backwards is sound because
// every byte that is no continuation byte (0x80..0xBF) starts a character in a forward walk: a
// valid sequence is a lead byte and continuation bytes, and an invalid character is one byte.
std::size_t withoutTrailingWhiteSpace(std::string_view value) noexcept {
  std::size_t end = value.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuationByte(value[start])) --start;
    const Utf8Char ch = decodeUtf8(value.substr(0, end), start);
    if (start + ch.size != end || !isWhiteSpace(ch.code)) break;
    end = start;
  }
  return end;
}

std::string trimWhiteSpace(std::string_view value) {
  const std::size_t begin = leadingWhiteSpace(value);
  const std::string_view rest = value.substr(begin);
  return std::string(rest.substr(0, withoutTrailingWhiteSpace(rest)));
}

// U+FFFD in UTF-8: what an invalid byte is written as.
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// The bytes a character is written as: its own when valid, those of U+FFFD otherwise.
std::string_view characterBytes(std::string_view value, std::size_t pos, const Utf8Char& ch) {
  return ch.valid ? value.substr(pos, ch.size) : kReplacementBytes;
}

// The characters in reverse order. The result's length is known up front (an invalid byte
// becomes the three bytes of U+FFFD), so each character is copied straight to its place.
std::string reverseCharacters(std::string_view value) {
  if (tokenizer::isAscii(value)) return std::string(value.rbegin(), value.rend());
  std::size_t size = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const Utf8Char ch = decodeUtf8(value, pos);
    size += characterBytes(value, pos, ch).size();
    pos += ch.size;
  }
  std::string out(size, '\0');
  std::size_t end = size;
  for (std::size_t pos = 0; pos < value.size();) {
    const Utf8Char ch = decodeUtf8(value, pos);
    const std::string_view bytes = characterBytes(value, pos, ch);
    end -= bytes.size();
    bytes.copy(out.data() + end, bytes.size());
    pos += ch.size;
  }
  return out;
}

Result joinAffix(TokenList tokens, std::string_view value, bool before) {
  const TokenList args = arguments(tokens);
  if (args.empty()) {
    return missingArgument(before ? "prefix" : "suffix");
  }
  const tokenizer::UnescapedValue affix = args[0]->ValueUnescaped();
  std::string out;
  out.reserve(value.size() + affix.size());
  out.append(before ? affix.view() : value);
  out.append(before ? value : affix.view());
  return Value(std::move(out));
}

// empty: true or the first argument for an empty value; for any other value the second of
// exactly two arguments, and false otherwise.
Result testEmpty(TokenList tokens, std::string_view value) {
  const TokenList args = arguments(tokens);
  if (value.empty()) {
    if (args.empty()) return Value(true);
    return Value(args[0]->ValueUnescapedString());
  }
  if (args.size() == 2) return Value(args[1]->ValueUnescapedString());
  return Value(false);
}

// equals: compares byte for byte with the first argument; the second argument (if any) is the
// result when equal, the third (if any) when different, and a boolean otherwise.
Result testEquals(TokenList tokens, std::string_view value) {
  const TokenList args = arguments(tokens);
  if (args.empty()) return missingArgument("equals");
  const bool equal = args[0]->ValueUnescaped().view() == value;
  if (equal) {
    if (args.size() >= 2) return Value(args[1]->ValueUnescapedString());
    return Value(true);
  }
  if (args.size() >= 3) return Value(args[2]->ValueUnescapedString());
  return Value(false);
}

// The length of what toUpper, toLower, upperWords and reverseCharacters write, counted without
// writing it: the character at each position that `mapsAt` selects as `map` makes it (an invalid
// byte as U+FFFD), every other byte copied.
template <class MapsAt, class Map>
std::uint64_t mappedSize(std::string_view value, MapsAt mapsAt, Map map) noexcept {
  std::uint64_t size = 0;
  std::size_t pos = 0;
  while (pos < value.size()) {
    if (static_cast<unsigned char>(value[pos]) < 0x80 || !mapsAt(pos)) {
      ++size;
      ++pos;
      continue;
    }
    const Utf8Char ch = decodeUtf8(value, pos);
    size += ch.valid ? tokenizer::utf8Size(map(ch.code)) : 3;  // U+FFFD has no other case
    pos += ch.size;
  }
  return size;
}

// Whether the mapped value would pass kMaxResultSize. A character grows to at most three times
// its bytes, so only a value longer than a third of the limit is counted.
template <class MapsAt, class Map>
bool passesLimit(std::string_view value, MapsAt mapsAt, Map map) noexcept {
  return value.size() > kMaxResultSize / 3 && mappedSize(value, mapsAt, map) > kMaxResultSize;
}


}  // namespace

Result handleStringCase(TokenList tokens, std::string_view value) {
  const auto everyCharacter = [](std::size_t) { return true; };
  const auto wordStart = [value](std::size_t pos) { return pos == 0 || value[pos - 1] == ' '; };
  const auto unchanged = [](char32_t c) { return c; };
  switch (tokens[0]->key) {
    case PipeCmdToUpper:
      if (passesLimit(value, everyCharacter, simpleUpper)) return resultTooLarge();
      return Value(toUpper(value));
    case PipeCmdToLower:
      if (passesLimit(value, everyCharacter, simpleLower)) return resultTooLarge();
      return Value(toLower(value));
    case PipeCmdUCFirst:
      return Value(upperFirst(value));
    case PipeCmdUCWords:
      if (passesLimit(value, wordStart, simpleUpper)) return resultTooLarge();
      return Value(upperWords(value));
    case PipeCmdTrim:
      return Value(trimWhiteSpace(value));
    case PipeCmdPrefix:
      return joinAffix(tokens, value, true);
    case PipeCmdSuffix:
      return joinAffix(tokens, value, false);
    case PipeCmdReverse:
      if (passesLimit(value, everyCharacter, unchanged)) return resultTooLarge();
      return Value(reverseCharacters(value));
    case PipeCmdLength:
      return Value::Int(static_cast<std::int64_t>(value.size()));
    case PipeCmdEmpty:
      return testEmpty(tokens, value);
    case PipeCmdEquals:
      return testEquals(tokens, value);
    case PipeCmdNop:
    case PipeCmdToString:
      return Value(value);
    default:
      return invalidStringCommand(tokens, value);
  }
}

}  // namespace pipette::data
