#include "pipette/data/text/json_prepared_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "pipette/base/utf8.hpp"
#include "pipette/data/text/number_format.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::data::json {
namespace {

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
  appendEscapedCharacter(out, text, pos, '\'');
  out.push_back('\'');
  return out;
}

Error errorAt(std::string_view fault, std::size_t offset) {
  std::string message = "json: ";
  message.append(fault);
  message.append(" at offset ");
  appendUnsigned(message, offset);
  return Error{std::move(message), ErrorCode::JsonSyntax, offset};
}

bool PreparedText::readMore() {
  if (source_ == nullptr || done_) return false;
  if (source_->readMore(*buffer_)) return true;
  done_ = true;
  sourceFailure_ = source_->failure();
  return false;
}

bool PreparedText::nextPiece() {
  pieceHandedOver_ += static_cast<std::size_t>(pieceEnd_ - pieceBegin_);
  pieceBegin_ = pieceEnd_;  // counted once, however often the parser asks at the end
  for (;;) {
    if (pending_ != Replacement::kNone) {
      const bool invalidByte = pending_ == Replacement::kInvalidByte;
      pending_ = Replacement::kNone;
      const std::size_t length = invalidByte ? 3 : 4;
      pieceBegin_ = invalidByte ? kReplacementUtf8 : kReplacementDigits;
      pieceEnd_ = pieceBegin_ + length;
      pieceStart_ = scanned_;
      pieceExpands_ = invalidByte;
      scanned_ += invalidByte ? 1 : 4;
      segmentHanded_ += length;  // inside a string, so inside the current segment
      return true;
    }
    if (stop_ != Stop::kNotYet) {
      parserReachedEnd_ = true;
      return false;
    }
    const std::size_t start = scanned_;
    if (!scanRun()) {
      // Not enough look-ahead: read more, or learn that all of the text is there.
      readMore();
      continue;
    }
    if (scanned_ > start) {
      pieceBegin_ = view().data() + start;
      pieceEnd_ = view().data() + scanned_;
      pieceStart_ = start;
      pieceExpands_ = false;
      segmentHanded_ = segmentLength(start, scanned_);
      return true;
    }
  }
}

bool PreparedText::scanRun() {
  const std::string_view text = view();
  std::size_t limit = text.size();
  if (!done_) {
    if (limit - scanned_ <= kLookAhead) return false;
    limit -= kLookAhead;
  }
  const std::size_t start = scanned_;
  const std::size_t i = scanBytes(start, limit);
  // What is handed over of the segment still open counts too.
  if (stop_ == Stop::kNotYet) countSegment(start, i);
  if (stop_ != Stop::kNotYet) {
    scanned_ = std::max(start, stopOffset_);
    return true;
  }
  scanned_ = i;
  if (done_ && pending_ == Replacement::kNone && i >= text.size()) {
    stop(sourceFailure_ ? Stop::kSourceFailed : Stop::kText, text.size());
  }
  return true;
}

bool PreparedText::startsSegment(std::string_view text, std::size_t at) noexcept {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b == '"') return true;
  const bool numberByte = b == '-' || (b >= '0' && b <= '9');
  return numberByte &&
         (at == 0 || kByteClass[static_cast<unsigned char>(text[at - 1])] != ByteClass::kToken);
}

std::size_t PreparedText::segmentLength(std::size_t start, std::size_t end) const noexcept {
  // Within one scan everything stands as it is; what came before it was handed over already.
  return segmentStart_ >= start ? end - segmentStart_ : segmentHanded_ + (end - start);
}

bool PreparedText::countLongerSegment(std::size_t start, std::size_t length, bool isString) {
  // A short segment is counted as the longest short one could be, once for all of them.
  const bool small = length <= kSmallSegment && segmentControls_ <= kSmallSegment;
  const std::size_t cost = small ? segmentCost(kSmallSegment, kSmallSegment, false)
                                 : segmentCost(length, segmentControls_, isString);
  if (budget_.takeSegment(cost)) {
    smallCounted_ = smallCounted_ || small;
    return true;
  }
  // Hand over as much more of the segment as the budget can take, so that the parser meets a
  // fault that lies before the point where the budget ran out, and count it.
  const std::size_t allowed = budget_.longestSegmentAllowed(segmentControls_, isString);
  const std::size_t from = std::max(start, segmentStart_);
  const std::size_t before = segmentStart_ >= start ? 0 : segmentHanded_;
  std::size_t more = allowed > before ? allowed - before : 0;
  if (more > length - before) more = length - before;
  if (!budget_.takeSegment(segmentCost(before + more, segmentControls_, isString))) more = 0;
  stop(Stop::kTooLarge, from + more);
  return false;
}

std::size_t PreparedText::scanBytes(std::size_t i, std::size_t limit) {
  const std::string_view text = view();
  const char* const bytes = text.data();
  const std::size_t start = i;
  const auto classOf = [bytes](std::size_t at) {
    return kByteClass[static_cast<unsigned char>(bytes[at])];
  };
  // The scan's state in locals while it runs, stored back on every way out.
  bool inString = inString_;
  std::size_t controls = segmentControls_;
  const auto leave = [&](std::size_t at) {
    inString_ = inString;
    segmentControls_ = controls;
    return at;
  };
  // Counts the segment that ends where a new one begins, at `at`, and begins the new one.
  const auto newSegment = [&](std::size_t at) {
    if (at == segmentStart_) return true;
    segmentControls_ = controls;
    if (!countSegment(start, at)) return false;
    segmentStart_ = at;
    controls = 0;
    return true;
  };
  while (i < limit) {
    if (!inString) {
      // Structure and spaces; a run of token bytes (a number begins a segment).
      while (i < limit && classOf(i) == ByteClass::kPlainInString) ++i;
      if (i == limit) break;
      if (classOf(i) == ByteClass::kToken) {
        if (startsSegment(text, i) && !newSegment(i)) return leave(i);
        while (i < limit && classOf(i) == ByteClass::kToken) ++i;
        continue;  // the run may go on beyond `limit`
      }
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == '"') {
        if (!newSegment(i)) return leave(i);
        ++i;
        inString = true;
      } else if (b == '\0' || (i == 0 && b == 0xEF)) {
        // A NUL ends the parser's input; the parser skips a byte order mark, and no JSON text
        // begins with one.
        noteFault(i, describeCharacterAt(text, i));
        return leave(i);
      } else {
        // White space other than spaces, or a byte no token may hold.
        if (b < 0x20) ++controls;
        ++i;
      }
      continue;
    }
    // Inside a string: plain bytes, then the byte after them.
    while (i < limit && classOf(i) != ByteClass::kSpecial) ++i;
    if (i == limit) break;
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      leave(i);
      const std::optional<std::size_t> next = scanEscape(i);
      if (!next) {
        faultInString();
        return i;
      }
      i = *next;
      if (pending_ != Replacement::kNone) return i;
    } else if (c < 0x20) {
      noteFault(i, describeCharacterAt(text, i) + " in string literal");
      leave(i);
      faultInString();
      return i;
    } else {
      const base::Utf8Char character = base::decodeUtf8(text, i);
      if (!character.valid) {
        pending_ = Replacement::kInvalidByte;
        return leave(i);
      }
      i += character.size;
    }
  }
  return leave(i);
}

void PreparedText::faultInString() {
  // The parser reads a whole token before it looks at where it stands, so it reaches the fault
  // exactly when it reads on beyond the opening quote of the string (which may end the token
  // before it); it is handed nothing more of the string, so that it holds no copy of it.
  stopOffset_ = std::max(scanned_, segmentStart_ + 1);
}

std::optional<std::size_t> PreparedText::scanEscape(std::size_t backslash) {
  const std::string_view text = view();
  // At the end of the text, the parser reports the unfinished escape itself.
  if (backslash + 1 >= text.size()) return text.size();
  switch (text[backslash + 1]) {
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
  const std::string_view text = view();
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
        return std::nullopt;
      }
    }
    return text.size();  // fewer than four digits before the end of the text
  }
  const std::size_t next = backslash + 6;
  if (isHighSurrogate(*code) && next + 1 < text.size() && text[next] == '\\' &&
      text[next + 1] == 'u') {
    const std::optional<unsigned> low = hex4(next + 2);
    if (low && isLowSurrogate(*low)) return next + 6;
  }
  if (isHighSurrogate(*code) || isLowSurrogate(*code)) {
    // A surrogate that is not half of a pair stands for no character: read it as U+FFFD.
    pending_ = Replacement::kSurrogate;
    return digits;
  }
  return next;
}

std::size_t PreparedText::toOriginal(std::size_t pos) const {
  MemoryBudget unlimited(std::numeric_limits<std::size_t>::max());
  PreparedText again(original(), unlimited);
  while (again.nextPiece()) {
    const auto length = static_cast<std::size_t>(again.pieceEnd_ - again.pieceBegin_);
    if (pos < again.pieceHandedOver_ + length) {
      return again.pieceExpands_ ? again.pieceStart_
                                 : again.pieceStart_ + (pos - again.pieceHandedOver_);
    }
  }
  // Past the end of what was handed over (where the parser met the end of its input): as far
  // past the end of the caller's text that it stands for.
  return again.stopOffset_ + (pos - again.pieceHandedOver_);
}

}  // namespace pipette::data::json
