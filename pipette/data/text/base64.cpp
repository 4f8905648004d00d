#include "pipette/data/text/base64.hpp"
#include "pipette/data/limits.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pipette::data {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';

// The six-bit value of each byte of the alphabet; -1 for every other byte.
constexpr std::array<std::int8_t, 256> kDecode = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}();

constexpr bool isLineBreak(char c) noexcept {
  return c == '\r' || c == '\n';
}

Error illegalData(std::size_t pos) {
  return Error{"illegal base64 data at input byte " + std::to_string(pos),
               ErrorCode::InvalidEncoding};
}

// Walks Base64 text one byte at a time, skipping line breaks, and remembers where the last byte
// that is not a line break ended: the position to report when the text ends too early.
class Base64Reader {
 public:
  explicit Base64Reader(std::string_view text) : text_(text) {}

  // Moves to the next byte that is not a line break; false at the end of the text.
  bool skipLineBreaks() noexcept {
    while (pos_ < text_.size() && isLineBreak(text_[pos_])) ++pos_;
    return pos_ < text_.size();
  }
  [[nodiscard]] char current() const noexcept { return text_[pos_]; }
  [[nodiscard]] std::size_t position() const noexcept { return pos_; }
  void advance() noexcept { end_ = ++pos_; }
  // Just after the last byte taken by advance(); 0 before the first.
  [[nodiscard]] std::size_t endOfData() const noexcept { return end_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Writes the bytes of a last group of `count` characters (2 or 3) whose bits are in `bits`.
void appendPartialGroup(std::string& out, std::uint32_t bits, int count) {
  if (count == 2) {
    out.push_back(static_cast<char>(bits >> 4));
  } else {
    out.push_back(static_cast<char>(bits >> 10));
    out.push_back(static_cast<char>((bits >> 2) & 0xFF));
  }
}

// Checks the padding of a last group of `count` characters (2 or 3), the reader at its first
// "=", and that only line breaks follow it.
std::optional<Error> checkPadding(Base64Reader& reader, int count) {
  if (count < 2) return illegalData(reader.position());
  reader.advance();
  for (int missing = 3 - count; missing > 0; --missing) {
    if (!reader.skipLineBreaks()) return illegalData(reader.endOfData());
    if (reader.current() != kPad) return illegalData(reader.position());
    reader.advance();
  }
  if (reader.skipLineBreaks()) return illegalData(reader.position());
  return std::nullopt;
}

}  // namespace

Result base64Encode(std::string_view bytes, std::size_t maxSize) {
  const std::size_t groups = bytes.size() / 3 + (bytes.size() % 3 != 0 ? 1 : 0);
  if (groups > maxSize / 4) return resultTooLarge();
  std::string out(groups * 4, '\0');
  char* next = out.data();
  const auto byteAt = [&](std::size_t i) -> std::uint32_t {
    return static_cast<unsigned char>(bytes[i]);
  };
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t bits = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
    next[0] = kAlphabet[bits >> 18];
    next[1] = kAlphabet[(bits >> 12) & 0x3F];
    next[2] = kAlphabet[(bits >> 6) & 0x3F];
    next[3] = kAlphabet[bits & 0x3F];
    next += 4;
  }
  const std::size_t rest = bytes.size() - i;
  if (rest != 0) {
    const std::uint32_t bits = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
    next[0] = kAlphabet[bits >> 18];
    next[1] = kAlphabet[(bits >> 12) & 0x3F];
    next[2] = rest == 2 ? kAlphabet[(bits >> 6) & 0x3F] : kPad;
    next[3] = kPad;
  }
  return Value(std::move(out));
}

Result base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  Base64Reader reader(text);
  std::uint32_t bits = 0;
  int count = 0;  // characters of the current group read so far
  while (reader.skipLineBreaks()) {
    const char c = reader.current();
    if (c == kPad) {
      if (auto error = checkPadding(reader, count)) return *std::move(error);
      appendPartialGroup(out, bits, count);
      return Value(std::move(out));
    }
    const std::int8_t value = kDecode[static_cast<unsigned char>(c)];
    if (value < 0) return illegalData(reader.position());
    reader.advance();
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      const char group[3] = {static_cast<char>(bits >> 16), static_cast<char>((bits >> 8) & 0xFF),
                             static_cast<char>(bits & 0xFF)};
      out.append(group, 3);
      bits = 0;
      count = 0;
    }
  }
  if (count != 0) return illegalData(reader.endOfData());
  return Value(std::move(out));
}

}  // namespace pipette::data
