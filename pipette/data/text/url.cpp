#include "pipette/data/text/url.hpp"

#include <array>
#include <string>

#include "pipette/data/text/quote.hpp"

namespace pipette::data {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// The bytes that a query component keeps as they are.
constexpr std::array<bool, 256> kUnreserved = [] {
  std::array<bool, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (const char c : {'-', '_', '.', '~'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

constexpr bool isUnreserved(char c) noexcept {
  return kUnreserved[static_cast<unsigned char>(c)];
}

// How a space is written: "+" in a query component, "%20" in the raw form.
enum class SpaceForm { Plus, Percent };

// The number of bytes that become an escape of three bytes.
std::size_t countEscaped(std::string_view text, SpaceForm space) noexcept {
  std::size_t escaped = 0;
  for (const char c : text) {
    if (isUnreserved(c)) continue;
    if (c == ' ' && space == SpaceForm::Plus) continue;
    ++escaped;
  }
  return escaped;
}

Result escape(std::string_view text, SpaceForm space, std::size_t maxSize) {
  const std::size_t escaped = countEscaped(text, space);
  if (text.size() > maxSize || escaped > (maxSize - text.size()) / 2) {
    return resultTooLarge();
  }
  // Sized exactly by the count above, and filled in place.
  std::string out(text.size() + 2 * escaped, '\0');
  char* next = out.data();
  for (const char c : text) {
    if (isUnreserved(c)) {
      *next++ = c;
    } else if (c == ' ' && space == SpaceForm::Plus) {
      *next++ = '+';
    } else {
      const auto b = static_cast<unsigned char>(c);
      *next++ = '%';
      *next++ = kUpperHex[b >> 4];
      *next++ = kUpperHex[b & 0x0F];
    }
  }
  return Value(std::move(out));
}

// The value of a hexadecimal digit of either case, or -1 for a byte that is none.
constexpr int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether an escape "%XY" starts at `pos` (where text[pos] is '%').
bool isEscapeAt(std::string_view text, std::size_t pos) noexcept {
  return text.size() - pos >= 3 && hexValue(text[pos + 1]) >= 0 && hexValue(text[pos + 2]) >= 0;
}

// The position of the first '%' that does not begin an escape, or npos.
std::size_t findInvalidEscape(std::string_view text) noexcept {
  for (std::size_t pos = text.find('%'); pos != std::string_view::npos;
       pos = text.find('%', pos + 1)) {
    if (!isEscapeAt(text, pos)) return pos;
  }
  return std::string_view::npos;
}

Error invalidEscape(std::string_view text, std::size_t pos) {
  std::string message = "invalid URL escape ";
  appendQuoted(message, text.substr(pos, 3));
  return Error{std::move(message), ErrorCode::InvalidEncoding};
}

}  // namespace

Result urlEncode(std::string_view text, std::size_t maxSize) {
  return escape(text, SpaceForm::Plus, maxSize);
}

Result rawUrlEncode(std::string_view text, std::size_t maxSize) {
  return escape(text, SpaceForm::Percent, maxSize);
}

Result urlDecode(std::string_view text) {
  if (const std::size_t bad = findInvalidEscape(text); bad != std::string_view::npos) {
    return invalidEscape(text, bad);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '%') {
      out.push_back(static_cast<char>(hexValue(text[pos + 1]) * 16 + hexValue(text[pos + 2])));
      pos += 2;
    } else {
      out.push_back(c == '+' ? ' ' : c);
    }
  }
  return Value(std::move(out));
}

}  // namespace pipette::data
