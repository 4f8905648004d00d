// The JSON reader: nlohmann::json's SAX parser drives a builder that makes the Value directly.
//
// Three steps:
//  1. Preparation (json_prepared_text.hpp): one pass makes the text fit for the parser (invalid
//     bytes in strings as U+FFFD, lone surrogate escapes as \ufffd), notes the first fault the
//     parser would describe in its own words, and counts the values.
//  2. Parsing. The builder keeps one frame per open array or object on a stack of its own and
//     refuses the bracket that would go beyond kMaxNestingDepth.
//  3. Errors. nlohmann reports a failure as the count of bytes it had read. The reader turns it
//     into the offset of the fault in the caller's text: the byte that could not be read, or the
//     start of the complete token that could not stand there, found by walking the tokens again
//     from the start (only on failure, and linear).
#include "pipette/data/text/json_reader.hpp"

#include <cstdint>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pipette/data/text/json_prepared_text.hpp"
#include "pipette/data/limits.hpp"

namespace pipette::data {
namespace {

using Json = nlohmann::json;

using json::describeCharacterAt;
using json::errorAt;
using json::Fault;
using json::PreparedText;

// ---------------------------------------------------------------------------------------------
// Building

enum class NumberForm {
  kFloat64,     // every number a Float64 (fromjson)
  kExactInt64,  // integers within the int64 range Int64, the rest Float64 (datasets)
};

enum class Failure {
  kNone,
  kSyntax,     // reported by the parser
  kRange,      // a number beyond the float64 range, reported by the parser
  kTooDeep,    // a bracket beyond kMaxNestingDepth
  kNotObject,  // a dataset whose value is not an object
};

// The SAX handler: builds the value as the parser reports it, with one frame per open array or
// object. Strings and keys are moved out of the parser's buffer, not copied.
class ValueBuilder {
 public:
  ValueBuilder(NumberForm numbers, bool datasetObject) noexcept
      : numbers_(numbers), datasetObject_(datasetObject) {}

  bool null() { return add(Value()); }
  bool boolean(bool b) { return add(Value(b)); }
  // The parser reports a number with a minus sign and no fraction or exponent here, one without
  // the sign as number_unsigned, and every other (and every integer beyond 64 bits) as
  // number_float. So 0 here is "-0", which as a float is negative zero.
  bool number_integer(std::int64_t v) {
    if (numbers_ == NumberForm::kExactInt64) return add(Value::Int64(v));
    return add(Value(v == 0 ? -0.0 : static_cast<double>(v)));
  }
  bool number_unsigned(std::uint64_t v) {
    if (numbers_ == NumberForm::kExactInt64 &&
        v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return add(Value::Int64(static_cast<std::int64_t>(v)));
    }
    return add(Value(static_cast<double>(v)));
  }
  bool number_float(double v, const std::string& /*text*/) { return add(Value(v)); }
  bool string(std::string& s) { return add(Value(std::move(s))); }
  // Never reported for JSON text.
  bool binary(Json::binary_t& /*bytes*/) { return false; }

  bool start_object(std::size_t /*elements*/) { return open(true); }
  bool key(std::string& k) {
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(false); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                   const Json::exception& ex) {
    // 406 is the parser's number overflow; every other report is a syntax error.
    failure_ = ex.id == 406 ? Failure::kRange : Failure::kSyntax;
    bytesRead_ = position;
    return false;
  }

  [[nodiscard]] Failure failure() const noexcept { return failure_; }
  // The number of bytes the parser had read when it reported its failure.
  [[nodiscard]] std::size_t bytesRead() const noexcept { return bytesRead_; }
  // Whether the top-level value was complete (a failure then lies in the text after it).
  [[nodiscard]] bool complete() const noexcept { return complete_; }
  [[nodiscard]] Value take() noexcept { return std::move(result_); }

 private:
  // One open array or object. The dataset object (the top level, when a dataset is read) gets
  // keys of any kind straight away, so that its entries need no second map.
  struct Frame {
    bool isObject;
    bool anyKeys;
    List items;
    Map members;
    AnyMap anyMembers;
    std::string key;
  };

  [[nodiscard]] bool acceptTopLevel(bool isObject) noexcept {
    if (!frames_.empty() || !datasetObject_ || isObject) return true;
    failure_ = Failure::kNotObject;
    return false;
  }

  bool open(bool isObject) {
    if (!acceptTopLevel(isObject)) return false;
    if (frames_.size() >= kMaxNestingDepth) {
      failure_ = Failure::kTooDeep;
      return false;
    }
    const bool anyKeys = isObject && frames_.empty() && datasetObject_;
    frames_.push_back(Frame{isObject, anyKeys, {}, {}, {}, {}});
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (!frame.isObject) return add(Value(std::move(frame.items)));
    if (frame.anyKeys) return add(Value(std::move(frame.anyMembers)));
    return add(Value(std::move(frame.members)));
  }

  bool add(Value v) {
    if (frames_.empty()) {
      if (!acceptTopLevel(v.isMap() || v.isAnyMap())) return false;
      result_ = std::move(v);
      complete_ = true;
      return true;
    }
    Frame& top = frames_.back();
    if (top.anyKeys) {
      top.anyMembers.insert_or_assign(Value(std::move(top.key)), std::move(v));
    } else if (top.isObject) {
      top.members.insert_or_assign(std::move(top.key), std::move(v));
    } else {
      top.items.push_back(std::move(v));
    }
    return true;
  }

  NumberForm numbers_;
  bool datasetObject_;
  std::vector<Frame> frames_;
  Value result_;
  Failure failure_ = Failure::kNone;
  std::size_t bytesRead_ = 0;
  bool complete_ = false;
};

// ---------------------------------------------------------------------------------------------
// Locating faults: the tokens of a text that the parser accepted up to the fault, walked again.

constexpr bool isJSONSpace(unsigned char b) noexcept {
  return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

constexpr bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size() && isJSONSpace(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// The end of the longest valid number at `pos`, or nullopt when no number starts there.
std::optional<std::size_t> numberEnd(std::string_view text, std::size_t pos) noexcept {
  const auto digitAt = [text](std::size_t i) { return i < text.size() && isDigit(text[i]); };
  std::size_t i = pos;
  if (text[i] == '-') ++i;
  if (!digitAt(i)) return std::nullopt;
  if (text[i] == '0') {
    ++i;
  } else {
    while (digitAt(i)) ++i;
  }
  if (i < text.size() && text[i] == '.' && digitAt(i + 1)) {
    i += 2;
    while (digitAt(i)) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (digitAt(k)) {
      while (digitAt(k)) ++k;
      i = k;
    }
  }
  return i;
}

// The end of the string whose opening quote is at `pos`, or nullopt when it does not close.
std::optional<std::size_t> stringEnd(std::string_view text, std::size_t pos) noexcept {
  std::size_t i = pos + 1;
  while (i < text.size()) {
    if (text[i] == '"') return i + 1;
    i += text[i] == '\\' ? 2 : 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> literalEnd(std::string_view text, std::size_t pos,
                                      std::string_view word) noexcept {
  if (text.substr(pos, word.size()) != word) return std::nullopt;
  return pos + word.size();
}

// The end of the valid token at `pos`, or nullopt when none starts there. REQUIRES: pos <
// text.size().
std::optional<std::size_t> tokenEnd(std::string_view text, std::size_t pos) noexcept {
  switch (text[pos]) {
    case '[':
    case ']':
    case '{':
    case '}':
    case ':':
    case ',':
      return pos + 1;
    case '"':
      return stringEnd(text, pos);
    case 't':
      return literalEnd(text, pos, "true");
    case 'f':
      return literalEnd(text, pos, "false");
    case 'n':
      return literalEnd(text, pos, "null");
    default:
      return numberEnd(text, pos);
  }
}

// Steps through the tokens of a text from its start.
class TokenWalker {
 public:
  explicit TokenWalker(std::string_view text) noexcept : text_(text) {}

  // Moves to the next token; false at the end of the text or where no valid token starts.
  bool next() noexcept {
    start_ = skipSpace(text_, end_);
    if (start_ >= text_.size()) return false;
    const std::optional<std::size_t> end = tokenEnd(text_, start_);
    if (!end) return false;
    end_ = *end;
    return true;
  }
  [[nodiscard]] std::size_t start() const noexcept { return start_; }
  [[nodiscard]] std::size_t end() const noexcept { return end_; }
  [[nodiscard]] bool opens() const noexcept { return text_[start_] == '[' || text_[start_] == '{'; }
  [[nodiscard]] bool closes() const noexcept {
    return text_[start_] == ']' || text_[start_] == '}';
  }

 private:
  std::string_view text_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The start of the token that ends exactly at `end`, if there is one.
std::optional<std::size_t> tokenEndingAt(std::string_view text, std::size_t end) noexcept {
  TokenWalker walker(text);
  while (walker.next() && walker.end() <= end) {
    if (walker.end() == end) return walker.start();
  }
  return std::nullopt;
}

// The first byte after the first complete value (and the white space after it).
std::size_t afterFirstValue(std::string_view text) noexcept {
  TokenWalker walker(text);
  std::size_t depth = 0;
  while (walker.next()) {
    if (walker.opens()) {
      ++depth;
    } else if (walker.closes() && depth > 0) {
      --depth;
    }
    if (depth == 0) return skipSpace(text, walker.end());
  }
  return text.size();
}

// The offset of the first bracket that opens level `limit` + 1.
std::size_t bracketBeyond(std::string_view text, std::size_t limit) noexcept {
  TokenWalker walker(text);
  std::size_t depth = 0;
  while (walker.next()) {
    if (walker.opens() && ++depth > limit) return walker.start();
    if (walker.closes() && depth > 0) --depth;
  }
  return text.size();
}

// The error of text after a complete top-level value, at the first byte after its white space.
Error textAfterValue(const PreparedText& prepared) {
  const std::size_t after = prepared.toOriginal(afterFirstValue(prepared.parsed()));
  return errorAt(describeCharacterAt(prepared.original(), after) + " after top-level value", after);
}

// The error of a failed parse, its offset in the caller's text.
Error describeFailure(const PreparedText& prepared, const ValueBuilder& builder) {
  const std::string_view parsed = prepared.parsed();
  const std::string_view original = prepared.original();
  switch (builder.failure()) {
    case Failure::kTooDeep:
      return errorAt("nesting too deep",
                     prepared.toOriginal(bracketBeyond(parsed, kMaxNestingDepth)));
    case Failure::kNotObject:
      return errorAt("top-level value is not an object", prepared.toOriginal(skipSpace(parsed, 0)));
    default:
      break;
  }
  if (builder.complete()) return textAfterValue(prepared);
  // The parser stops at the byte it could not read, or right after a complete token that could
  // not stand where it does.
  const std::size_t read = builder.bytesRead();
  const std::size_t lastByte = read > 0 ? read - 1 : 0;
  const std::optional<Fault>& fault = prepared.fault();
  if (fault && prepared.toOriginal(lastByte) >= fault->offset) {
    return errorAt(fault->description, fault->offset);
  }
  const std::size_t at = prepared.toOriginal(tokenEndingAt(parsed, read).value_or(lastByte));
  if (builder.failure() == Failure::kRange) return errorAt("number out of range", at);
  return errorAt(describeCharacterAt(original, at), at);
}

Result decode(std::string_view text, NumberForm numbers, bool datasetObject) {
  try {
    // The parser skips a leading byte order mark; no value can start with its first byte.
    if (!text.empty() && static_cast<unsigned char>(text[0]) == 0xEF) {
      return errorAt(describeCharacterAt(text, 0), 0);
    }
    const PreparedText prepared(text);
    // A value takes more memory than its text: refuse one that would pass the result limit
    // before building any of it. A dataset is the caller's own and is read whole.
    if (!datasetObject && prepared.values() > kMaxResultSize / sizeof(Value)) {
      return resultTooLarge();
    }
    ValueBuilder builder(numbers, datasetObject);
    const std::string_view parsed = prepared.parsed();
    if (!Json::sax_parse(parsed.data(), parsed.data() + parsed.size(), &builder)) {
      return describeFailure(prepared, builder);
    }
    // The parser takes a NUL for the end of the text: one after the value is text after it.
    if (prepared.fault()) return textAfterValue(prepared);
    return builder.take();
  } catch (const std::bad_alloc&) {
    return Error{"out of memory"};
  } catch (const std::length_error&) {
    return Error{"out of memory"};
  } catch (const std::exception& e) {
    return Error{std::string("json: ") + e.what()};
  } catch (...) {
    return Error{"json: decoder failure"};
  }
}

}  // namespace

Result parseJSON(std::string_view text) {
  return decode(text, NumberForm::kFloat64, false);
}

Result parseJSONDataset(std::string_view text) {
  return decode(text, NumberForm::kExactInt64, true);
}

}  // namespace pipette::data
