// The JSON reader: nlohmann::json's SAX parser drives a builder that makes the Value directly.
//
// Three steps, the first two interleaved:
//  1. Preparation (json_prepared_text.hpp): the text is handed to the parser piece by piece, each
//     scanned just before and made fit for the parser (invalid bytes in strings as U+FFFD, lone
//     surrogate escapes as \ufffd); it ends at the first fault the parser would describe in its
//     own words, and at a token whose copies would pass the memory budget.
//  2. Parsing. The builder keeps one frame per open array or object on a stack of its own,
//     refuses the bracket that would go beyond kMaxNestingDepth, and counts the memory of what it
//     makes against the budget (json_memory.hpp).
//  3. Errors. nlohmann reports a failure as the count of bytes it had read. The reader turns it
//     into the offset of the fault in the caller's text: the byte that could not be read, or the
//     start of the complete token that could not stand there, found by walking the tokens again
//     from the start (only on failure, and linear).
#include "pipette/data/text/json_reader.hpp"

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_memory.hpp"
#include "pipette/data/text/json_prepared_text.hpp"

namespace pipette::data {
namespace {

using Json = nlohmann::json;

using json::describeCharacterAt;
using json::errorAt;
using json::Fault;
using json::MemoryBudget;
using json::PreparedText;

// ---------------------------------------------------------------------------------------------
// Building

enum class NumberForm {
  kFloat64,     // every number a Float64 (fromjson)
  kExactInt64,  // integers within the int64 range Int64, the rest Float64 (datasets)
};

NumberForm numberForm(JSONNumbers numbers) noexcept {
  return numbers == JSONNumbers::Float64 ? NumberForm::kFloat64 : NumberForm::kExactInt64;
}

enum class Failure {
  kNone,
  kSyntax,     // reported by the parser
  kRange,      // a number beyond the float64 range, reported by the parser
  kTooDeep,    // a bracket beyond kMaxNestingDepth
  kNotObject,  // a dataset whose value is not an object
  kTooLarge,   // values that would pass the memory budget
};

// The elements of the open arrays, in order, in blocks that never move: those of the innermost
// open array are the last. An array that closes takes its own into a list of exactly their
// number, so that a list holds no spare room and no element moves while its array is read (a
// list built by doubling holds up to twice its elements, and three times while it grows).
class PendingValues {
 public:
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

  // Appends `v`; false when a new block would pass the budget.
  bool push(Value v, MemoryBudget& budget) {
    const Place at = place(size_);
    if (at.block == blocks_.size()) {
      if (!budget.take(blockBytes(at.block))) return false;
      blocks_.push_back(std::make_unique<Value[]>(blockSize(at.block)));
    }
    blocks_[at.block][at.offset] = std::move(v);
    ++size_;
    return true;
  }

  // Moves the last `n` values, in order, to the end of `out`, freeing each block as soon as it
  // is emptied (all but one spare), so that the values are not held twice for long.
  void popInto(std::size_t n, List& out, MemoryBudget& budget) {
    const std::size_t first = size_ - n;
    const std::size_t keep = place(first).block + 2;  // the blocks still in use, and one spare
    for (std::size_t i = first; i < size_; ++i) {
      const Place at = place(i);
      out.push_back(std::move(blocks_[at.block][at.offset]));
      const bool blockDone = at.offset + 1 == blockSize(at.block) || i + 1 == size_;
      if (blockDone && at.block >= keep) {
        blocks_[at.block].reset();
        budget.giveBack(blockBytes(at.block));
      }
    }
    size_ = first;
    while (blocks_.size() > keep) {
      if (blocks_.back()) budget.giveBack(blockBytes(blocks_.size() - 1));
      blocks_.pop_back();
    }
  }

 private:
  // Blocks grow from 64 values to 4,096 (160 KiB), so that a small document takes little and a
  // long list's blocks are large enough for the allocator to give back as they are emptied.
  static constexpr std::size_t kFirstBlock = 64;
  static constexpr std::size_t kGrowingBlocks = 6;  // 64, 128, ..., 2,048
  static constexpr std::size_t kLargeBlock = kFirstBlock << kGrowingBlocks;
  static constexpr std::size_t kGrowingValues = kLargeBlock - kFirstBlock;

  struct Place {
    std::size_t block;
    std::size_t offset;
  };
  static constexpr std::size_t blockSize(std::size_t block) noexcept {
    return block < kGrowingBlocks ? kFirstBlock << block : kLargeBlock;
  }
  static constexpr std::size_t blockBytes(std::size_t block) noexcept {
    return json::allocated(blockSize(block) * sizeof(Value));
  }
  static constexpr Place place(std::size_t i) noexcept {
    if (i >= kGrowingValues) {
      const std::size_t past = i - kGrowingValues;
      return {kGrowingBlocks + past / kLargeBlock, past % kLargeBlock};
    }
    // Block k of the growing ones begins at 64 * (2^k - 1).
    const std::size_t block = std::bit_width(i / kFirstBlock + 1) - 1;
    return {block, i - kFirstBlock * ((std::size_t{1} << block) - 1)};
  }

  std::vector<std::unique_ptr<Value[]>> blocks_;
  std::size_t size_ = 0;
};

// The SAX handler: builds the value as the parser reports it, with one frame per open array or
// object. Strings and keys are moved out of the parser's buffer, not copied. Every allocation of
// the value is counted against the budget before it is made (json_memory.hpp).
class ValueBuilder {
 public:
  ValueBuilder(NumberForm numbers, bool datasetObject, MemoryBudget& budget) noexcept
      : numbers_(numbers), datasetObject_(datasetObject), budget_(budget) {}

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
  bool string(std::string& s) {
    if (!budget_.take(json::stringHeap(s))) return tooLarge();
    return add(Value(std::move(s)));
  }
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
    std::size_t firstItem;  // of an array: where its elements begin among the pending values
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
    frames_.push_back(Frame{isObject, anyKeys, pending_.size(), {}, {}, {}});
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (!frame.isObject) return closeList(pending_.size() - frame.firstItem);
    if (frame.anyKeys) return addContainer(std::move(frame.anyMembers));
    return addContainer(std::move(frame.members));
  }

  bool tooLarge() noexcept {
    failure_ = Failure::kTooLarge;
    return false;
  }

  // An empty container is the shared empty one; any other gets a shared block of its own.
  template <class Container>
  bool addContainer(Container container) {
    if (!container.empty() && !budget_.take(json::kSharedBlock<Container>)) return tooLarge();
    return add(Value(std::move(container)));
  }

  bool add(Value v) {
    if (frames_.empty()) {
      if (!acceptTopLevel(v.isMap() || v.isAnyMap())) return false;
      result_ = std::move(v);
      complete_ = true;
      return true;
    }
    Frame& top = frames_.back();
    if (top.anyKeys) return addMember(top.anyMembers, top.key, std::move(v));
    if (top.isObject) return addMember(top.members, top.key, std::move(v));
    if (!pending_.push(std::move(v), budget_)) return tooLarge();
    return true;
  }

  // The list of the last `n` pending values, made while they are still held.
  bool closeList(std::size_t n) {
    List items;
    if (n > 0) {
      if (!budget_.take(json::listBuffer(n))) return tooLarge();
      items.reserve(n);
      pending_.popInto(n, items, budget_);
    }
    return addContainer(std::move(items));
  }

  // A later member of the same key takes the place of the earlier one, in its node.
  template <class Members>
  bool addMember(Members& members, std::string& key, Value v) {
    constexpr bool anyKeys = std::is_same_v<Members, AnyMap>;
    const std::size_t cost = (anyKeys ? json::kAnyMapNode : json::kMapNode) + json::stringHeap(key);
    if (!budget_.take(cost)) return tooLarge();
    bool inserted = false;
    if constexpr (anyKeys) {
      inserted = members.insert_or_assign(Value(std::move(key)), std::move(v)).second;
    } else {
      inserted = members.insert_or_assign(std::move(key), std::move(v)).second;
    }
    if (!inserted) budget_.giveBack(cost);
    return true;
  }

  NumberForm numbers_;
  bool datasetObject_;
  MemoryBudget& budget_;
  std::vector<Frame> frames_;
  PendingValues pending_;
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
  const std::string_view original = prepared.original();
  const std::size_t after = afterFirstValue(original);
  return errorAt(describeCharacterAt(original, after) + " after top-level value", after);
}

// The error of a text whose decoding would pass its memory limit.
Error tooLarge(bool datasetObject) {
  return datasetObject ? Error{"json: dataset too large", ErrorCode::ResultTooLarge}
                       : resultTooLarge();
}

// The error of the place where the text handed to the parser ended, if it was not its end.
std::optional<Error> stopError(const PreparedText& prepared, bool datasetObject) {
  switch (prepared.stopReason()) {
    case PreparedText::Stop::kFault:
      return errorAt(prepared.fault()->description, prepared.fault()->offset);
    case PreparedText::Stop::kTooLarge:
      return tooLarge(datasetObject);
    case PreparedText::Stop::kSourceFailed:
      return prepared.sourceFailure();
    default:
      return std::nullopt;
  }
}

// The error of a failed parse, its offset in the caller's text. Token boundaries are the same in
// the caller's text as in the prepared one (replacements lie inside strings), so the tokens are
// walked in the caller's text.
Error describeFailure(const PreparedText& prepared, const ValueBuilder& builder,
                      bool datasetObject) {
  const std::string_view original = prepared.original();
  switch (builder.failure()) {
    case Failure::kTooDeep:
      return errorAt("nesting too deep", bracketBeyond(original, kMaxNestingDepth));
    case Failure::kNotObject:
      return errorAt("top-level value is not an object", skipSpace(original, 0));
    default:
      break;
  }
  if (builder.complete()) return textAfterValue(prepared);
  // A parser that read all it was handed, where that ended before the end of the text, fails
  // for what lies there.
  if (prepared.parserReachedEnd()) {
    if (std::optional<Error> error = stopError(prepared, datasetObject)) return *std::move(error);
  }
  // The parser stops at the byte it could not read, or right after a complete token that could
  // not stand where it does.
  const std::size_t read = builder.bytesRead();
  const std::size_t lastByte = prepared.toOriginal(read > 0 ? read - 1 : 0);
  const std::size_t at = tokenEndingAt(original, prepared.toOriginal(read)).value_or(lastByte);
  if (builder.failure() == Failure::kRange) return errorAt("number out of range", at);
  return errorAt(describeCharacterAt(original, at), at);
}

Result decode(PreparedText& prepared, MemoryBudget& budget, NumberForm numbers,
              bool datasetObject) {
  ValueBuilder builder(numbers, datasetObject, budget);
  if (!Json::sax_parse(prepared.begin(), prepared.end(), &builder)) {
    if (builder.failure() == Failure::kTooLarge) return tooLarge(datasetObject);
    return describeFailure(prepared, builder, datasetObject);
  }
  // A complete value, and the parser read on to where the text handed to it ends: at a NUL
  // (which the parser would take for the end of the text) after the value, where the budget
  // ran out (in the value, in the white space after it, or right where more text follows it),
  // or where the source failed.
  switch (prepared.stopReason()) {
    case PreparedText::Stop::kFault:
      return textAfterValue(prepared);
    case PreparedText::Stop::kTooLarge:
      if (afterFirstValue(prepared.original()) == prepared.stopOffset()) {
        return textAfterValue(prepared);
      }
      return tooLarge(datasetObject);
    case PreparedText::Stop::kSourceFailed:
      return *prepared.sourceFailure();
    default:
      return builder.take();
  }
}

// The error of an exception the parser threw, which names it (none is expected: the builder is
// told of every fault). REQUIRES: called inside a catch block.
Error decoderFailure() {
  try {
    throw;
  } catch (const std::exception& e) {
    return Error{std::string("json: ") + e.what(), ErrorCode::JsonSyntax};
  } catch (...) {
    return Error{"json: decoder failure", ErrorCode::JsonSyntax};
  }
}

// Runs a decoding; nothing it throws leaves it. Running out of memory (in the decoding or in the
// message of another failure) is "out of memory".
template <class Decoding>
Result guarded(Decoding decoding) noexcept {
  return orOutOfMemory([&]() -> Result {
    try {
      return decoding();
    } catch (...) {
      if (base::handlingOutOfMemory()) throw;
      return decoderFailure();
    }
  });
}

Result decodeText(std::string_view text, NumberForm numbers, bool datasetObject,
                  std::size_t memoryLimit) {
  return guarded([&] {
    MemoryBudget budget(memoryLimit);
    PreparedText prepared(text, budget);
    return decode(prepared, budget, numbers, datasetObject);
  });
}

}  // namespace

Result parseJSON(std::string_view text, std::size_t memoryLimit) {
  return decodeText(text, NumberForm::kFloat64, false, memoryLimit);
}

Result parseJSONAs(std::string_view text, JSONNumbers numbers, std::size_t memoryLimit) {
  return decodeText(text, numberForm(numbers), false, memoryLimit);
}

Result parseJSONDataset(std::string_view text, std::size_t memoryLimit, JSONNumbers numbers) {
  return decodeText(text, numberForm(numbers), true, memoryLimit);
}

Result parseJSONDataset(JSONSource& source, std::size_t memoryLimit) {
  return guarded([&] {
    MemoryBudget budget(memoryLimit);
    TextBuffer text;
    PreparedText prepared(source, text, budget);
    return decode(prepared, budget, NumberForm::kExactInt64, true);
  });
}

}  // namespace pipette::data
