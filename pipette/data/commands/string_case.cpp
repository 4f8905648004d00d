// The string commands that change the case of characters or their order: toupper, tolower,
// ucfirst, ucwords and reverse.
//
// Character-wise commands decode with base::decodeUtf8: a byte that begins no valid UTF-8
// sequence is one character, U+FFFD. ucfirst and ucwords write U+FFFD only where they map a
// character (the first one, or a word start) and copy every other byte unchanged; toupper,
// tolower and reverse write every invalid byte as U+FFFD. So toupper, tolower, reverse and
// ucwords may make a string up to three times as long (ucfirst two bytes longer), and each fails
// with "result too large" when the result would pass kMaxResultSize (limits.hpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pipette/base/utf8.hpp"
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/internal/result_limit.hpp"
#include "pipette/data/text/unicode.hpp"

namespace pipette::data::string_case_family {
namespace {

using base::appendUtf8;
using base::decodeUtf8;
using base::Utf8Char;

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

void upperFirst(std::string_view value, std::string& out) {
  out.clear();
  if (value.empty()) return;
  out.reserve(value.size() + 2);
  const std::size_t rest = appendUpperCharacter(out, value, 0);
  out.append(value.substr(rest));
}

// A word starts at the first character and at each character right after a space (U+0020). A
// byte 0x20 is always a whole character, and the byte after it always starts one, so the walk
// can copy bytes and decode only at word starts.
void upperWords(std::string_view value, std::string& out) {
  out.clear();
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
}

// U+FFFD in UTF-8: what an invalid byte is written as.
constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

// The bytes a character is written as: its own when valid, those of U+FFFD otherwise.
std::string_view characterBytes(std::string_view value, std::size_t pos, const Utf8Char& ch) {
  return ch.valid ? value.substr(pos, ch.size) : kReplacementBytes;
}

// The characters in reverse order. The result's length is known up front (an invalid byte
// becomes the three bytes of U+FFFD), so each character is copied straight to its place.
void reverseCharacters(std::string_view value, std::string& out) {
  if (base::isAscii(value)) {
    // Sized first: assigning from reverse iterators would copy through a string of its own.
    out.resize(value.size());
    std::reverse_copy(value.begin(), value.end(), out.begin());
    return;
  }
  std::size_t size = 0;
  for (std::size_t pos = 0; pos < value.size();) {
    const Utf8Char ch = decodeUtf8(value, pos);
    size += characterBytes(value, pos, ch).size();
    pos += ch.size;
  }
  out.assign(size, '\0');
  std::size_t end = size;
  for (std::size_t pos = 0; pos < value.size();) {
    const Utf8Char ch = decodeUtf8(value, pos);
    const std::string_view bytes = characterBytes(value, pos, ch);
    end -= bytes.size();
    bytes.copy(out.data() + end, bytes.size());
    pos += ch.size;
  }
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
    size += ch.valid ? base::utf8Size(map(ch.code)) : 3;  // U+FFFD has no other case
    pos += ch.size;
  }
  return size;
}

// Whether the mapped value would pass kMaxResultSize. A character grows to at most three times
// its bytes, so only a value longer than a third of the limit is counted.
template <class MapsAt, class Map>
bool passesLimit(std::string_view value, MapsAt mapsAt, Map map) noexcept {
  return value.size() > kResultSizeLimit / 3 && mappedSize(value, mapsAt, map) > kResultSizeLimit;
}

constexpr auto everyCharacter = [](std::size_t) { return true; };

}  // namespace

namespace {

// toUpper (toLower) of a value long enough that its result might pass the limit, counted first.
// Out of line, so that the usual call of the commands below is the mapping alone.
[[gnu::noinline]] std::optional<Error> mapLongCase(std::string_view value, std::string& out,
                                                   bool upper) {
  if (passesLimit(value, everyCharacter, upper ? simpleUpper : simpleLower)) {
    return resultTooLarge();
  }
  upper ? toUpper(value, out) : toLower(value, out);
  return std::nullopt;
}

}  // namespace

std::optional<Error> stringToUpper(CommandArguments /*args*/, std::string_view value,
                                   std::string& out) {
  if (value.size() > kResultSizeLimit / 3) [[unlikely]]
    return mapLongCase(value, out, true);
  toUpper(value, out);
  return std::nullopt;
}

std::optional<Error> stringToLower(CommandArguments /*args*/, std::string_view value,
                                   std::string& out) {
  if (value.size() > kResultSizeLimit / 3) [[unlikely]]
    return mapLongCase(value, out, false);
  toLower(value, out);
  return std::nullopt;
}

std::optional<Error> stringUpperFirst(CommandArguments /*args*/, std::string_view value,
                                      std::string& out) {
  // Only the first character changes, by two bytes at most (an invalid byte becomes U+FFFD).
  if (!value.empty() && passesResultLimit(value.size(), 2, kResultSizeLimit)) {
    const Utf8Char ch = decodeUtf8(value, 0);
    const std::size_t mapped = ch.valid ? base::utf8Size(simpleUpper(ch.code)) : 3;
    if (passesResultLimit(value.size() - ch.size, mapped, kResultSizeLimit))
      return resultTooLarge();
  }
  upperFirst(value, out);
  return std::nullopt;
}

std::optional<Error> stringUpperWords(CommandArguments /*args*/, std::string_view value,
                                      std::string& out) {
  const auto wordStart = [value](std::size_t pos) { return pos == 0 || value[pos - 1] == ' '; };
  if (passesLimit(value, wordStart, simpleUpper)) return resultTooLarge();
  upperWords(value, out);
  return std::nullopt;
}

std::optional<Error> stringReverse(CommandArguments /*args*/, std::string_view value,
                                   std::string& out) {
  const auto unchanged = [](char32_t c) { return c; };
  if (passesLimit(value, everyCharacter, unchanged)) return resultTooLarge();
  reverseCharacters(value, out);
  return std::nullopt;
}

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdToUpper), 17, {"toupper", "upper", "strtoupper"}, {},
            {.string = writesInto<stringToUpper>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdToLower), 18, {"tolower", "lower", "strtolower"}, {},
            {.string = writesInto<stringToLower>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdUCFirst), 31, {"ucfirst", "ucfirst"}, {},
            {.string = writesInto<stringUpperFirst>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdUCWords), 32, {"ucwords", "ucwords"}, {},
            {.string = writesInto<stringUpperWords>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdReverse), 46, {"reverse", "strrev"}, {},
            {.string = writesInto<stringReverse>}),
};

}  // namespace pipette::data::string_case_family
