#include "pipette/data/text/html.hpp"
#include "pipette/data/limits.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/html_entities.hpp"

namespace pipette::data {
namespace {

// --- Escaping -------------------------------------------------------------------------------

constexpr std::string_view kSpecialChars = "&'<>\"";

// The escape of one of the five special bytes, or an empty view for every other byte.
constexpr std::string_view specialCharEscape(char c) noexcept {
  switch (c) {
    case '&':
      return "&amp;";
    case '\'':
      return "&#39;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&#34;";
    default:
      return {};
  }
}

// Each escape replaces one byte by five.
constexpr std::size_t kEscapeGrowth = 4;

std::size_t countSpecialChars(std::string_view text) noexcept {
  std::size_t count = 0;
  for (const char c : text) count += specialCharEscape(c).empty() ? 0 : 1;
  return count;
}

// --- Unescaping -----------------------------------------------------------------------------

// Where the unescaper writes: into a string, or only counting the bytes it would write.
class StringSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void append(std::string_view bytes) { out_.append(bytes); }
  void push(char byte) { out_.push_back(byte); }
  void appendChar(char32_t code) { base::appendUtf8(out_, code); }

 private:
  std::string& out_;
};

class CountingSink {
 public:
  void append(std::string_view bytes) noexcept { size_ += bytes.size(); }
  void push(char) noexcept { ++size_; }
  void appendChar(char32_t code) noexcept { size_ += base::utf8Size(code); }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  std::size_t size_ = 0;
};

// The characters that the numbers 0x80 to 0x9F stand for: Windows-1252's, where it assigns one.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Numbers above the last code point are all the same to a reference; keeping them at this value
// lets the digits go on without overflow.
constexpr std::uint32_t kBeyondCodePoints = base::kMaxCodePoint + 1;

// The character a numeric reference stands for.
constexpr char32_t numericReferenceChar(std::uint32_t number) noexcept {
  if (number == 0 || number > base::kMaxCodePoint) return base::kReplacementChar;
  if (number >= 0xD800 && number <= 0xDFFF) return base::kReplacementChar;
  if (number >= 0x80 && number <= 0x9F) return kWindows1252[number - 0x80];
  return number;
}

// The value of a digit in base 10 or 16, or -1 for a byte that is none.
constexpr int digitValue(char c, bool hex) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a numeric reference from `rest`, the text after "&#". Returns the number of bytes of
// `rest` it takes, or 0 when no digit follows (then nothing is a reference).
template <class Sink>
std::size_t resolveNumericReference(std::string_view rest, Sink& out) {
  std::size_t pos = 0;
  const bool hex = !rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
  if (hex) ++pos;
  const std::size_t digitsStart = pos;
  const std::uint32_t base = hex ? 16 : 10;
  std::uint32_t number = 0;
  for (; pos < rest.size(); ++pos) {
    const int digit = digitValue(rest[pos], hex);
    if (digit < 0) break;
    number = number * base + static_cast<std::uint32_t>(digit);
    if (number > kBeyondCodePoints) number = kBeyondCodePoints;
  }
  if (pos == digitsStart) return 0;
  if (pos < rest.size() && rest[pos] == ';') ++pos;
  out.appendChar(numericReferenceChar(number));
  return pos;
}

// Reads the reference that `rest`, the text after an ampersand, begins with. Returns the number
// of bytes of `rest` it takes, or 0 when it begins none (then the ampersand stays).
template <class Sink>
std::size_t resolveReference(std::string_view rest, Sink& out) {
  if (!rest.empty() && rest[0] == '#') {
    const std::size_t used = resolveNumericReference(rest.substr(1), out);
    return used == 0 ? 0 : used + 1;
  }
  const HtmlEntityMatch match = findLongestHtmlEntity(rest);
  if (match.nameSize != 0) out.append(match.replacement);
  return match.nameSize;
}

template <class Sink>
void unescapeInto(std::string_view text, Sink& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(text.substr(pos));
      return;
    }
    out.append(text.substr(pos, amp - pos));
    pos = amp + 1;
    const std::size_t used = resolveReference(text.substr(pos), out);
    if (used == 0) out.push('&');
    pos += used;
  }
}

// A result is at most this many times as long as its input: no replacement is longer than the
// reference it replaces (tools/gen_html_entities.py checks the named ones; "&nLt;", the worst,
// gives six bytes for five), and a numeric reference never grows.
constexpr std::size_t kMaxUnescapeGrowth = 2;

}  // namespace

Result htmlSpecialChars(std::string_view text, std::size_t maxSize) {
  const std::size_t specials = countSpecialChars(text);
  if (text.size() > maxSize || specials > (maxSize - text.size()) / kEscapeGrowth) {
    return resultTooLarge();
  }
  std::string out;
  out.reserve(text.size() + specials * kEscapeGrowth);
  std::size_t pos = 0;
  for (std::size_t special = text.find_first_of(kSpecialChars); special != std::string_view::npos;
       special = text.find_first_of(kSpecialChars, pos)) {
    out.append(text.substr(pos, special - pos));
    out.append(specialCharEscape(text[special]));
    pos = special + 1;
  }
  out.append(text.substr(pos));
  return Value(std::move(out));
}

Result htmlUnescape(std::string_view text, std::size_t maxSize) {
  std::size_t reserve = text.size();
  // Counting first costs a second pass; it is only needed where the bound does not settle it.
  if (text.size() > maxSize / kMaxUnescapeGrowth) {
    CountingSink counter;
    unescapeInto(text, counter);
    if (counter.size() > maxSize) return resultTooLarge();
    reserve = counter.size();
  }
  std::string out;
  out.reserve(reserve);
  StringSink sink(out);
  unescapeInto(text, sink);
  return Value(std::move(out));
}

}  // namespace pipette::data
