// json_memory.hpp: the memory a JSON decoding holds, counted as it is taken.
//
// Internal to pipette, not part of the public interface; the JSON reader is its only user. A
// decoded value takes far more memory than its text (40 bytes for each element of a list, a
// tree node for each member of an object), and the parser keeps copies of the token it reads.
// The reader counts both against one budget as it goes, and fails once the next step would pass
// it, so that the budget bounds the real peak rather than the length of the text.
//
// Sizes are counted as the general allocator hands out blocks: a header word, rounded up to 16
// bytes, at least 32; the layouts are those of the standard library the reader is built with.
// What is counted:
//   - the elements of the open arrays: their Values, in blocks of 64 to 4,096; and each list
//     that is made when its array closes, of exactly its elements (while they are still held);
//   - each member of an object: a tree node holding the key and the Value;
//   - each string longer than a string holds in itself: its buffer;
//   - each container that is not empty: the shared block that holds it (empty containers are one
//     shared object, and cost nothing);
//   - the parser's memory for the costliest segment read so far (segmentCost): its copies of
//     the bytes from one string or number to the next, and those of its message should it fail
//     there.
// Not counted: the text itself (the caller's), and the stack of open arrays and objects (at most
// kMaxNestingDepth small frames).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "pipette/data/value.hpp"

namespace pipette::data::json {

// The size of the block the allocator hands out for `bytes`.
[[nodiscard]] constexpr std::size_t allocated(std::size_t bytes) noexcept {
  return std::max<std::size_t>(32, (bytes + sizeof(void*) + 15) & ~std::size_t{15});
}

// The heap memory of a string: none while its bytes are inside the string object itself.
[[nodiscard]] inline std::size_t stringHeap(const std::string& s) noexcept {
  const auto* const object = reinterpret_cast<const char*>(&s);
  const std::less<const char*> before;  // a total order, for pointers into different objects
  const bool inPlace = !before(s.data(), object) && before(s.data(), object + sizeof(s));
  return inPlace ? 0 : allocated(s.capacity() + 1);
}

// A tree node: its colour (padded to a word) and three links, then the entry.
inline constexpr std::size_t kMapNode = allocated(4 * sizeof(void*) + sizeof(Map::value_type));
inline constexpr std::size_t kAnyMapNode =
    allocated(4 * sizeof(void*) + sizeof(AnyMap::value_type));

// The shared block of a container that is not empty: two reference counts and the table of the
// control block beside the container object.
template <class T>
inline constexpr std::size_t kSharedBlock = allocated(2 * sizeof(void*) + sizeof(T));

// The list buffer for `capacity` elements.
[[nodiscard]] constexpr std::size_t listBuffer(std::size_t capacity) noexcept {
  return capacity == 0 ? 0 : allocated(capacity * sizeof(Value));
}

// The parser's memory for a segment of `length` bytes of the text as it is handed over, from the
// start of a string or number to the start of the next one, which its lexer keeps (see
// json_prepared_text.hpp); `controls` of them are control characters (white space). The lexer
// keeps the bytes, and a number's decoded bytes, in buffers that grow by doubling (a string's
// decoded bytes become the string's own buffer, counted with the value); and when the parser
// fails there, its message takes up to three copies of them, each control character written in
// eight bytes. (Measured: a 30 MB string followed by a fault peaks at some 4.3 times its length,
// a 30 MB number at 4.8, 30 MB of line feeds at 23; this counts 7, 7 and 26.)
[[nodiscard]] constexpr std::size_t segmentCost(std::size_t length, std::size_t controls,
                                                bool isString) noexcept {
  if (length == 0) return 0;
  return (isString ? 1 : 2) * allocated(2 * length) + 3 * (length + 7 * controls);
}

// What a decoding may still take. Counting is in whole blocks: a step takes what it allocates
// before it allocates it, and gives back what it frees once it is freed.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t bytes) noexcept : left_(bytes) {}

  // Takes `bytes`; false, taking nothing, when fewer are left.
  [[nodiscard]] bool take(std::size_t bytes) noexcept {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  void giveBack(std::size_t bytes) noexcept { left_ += bytes; }

  // Counts the parser's memory for a segment that costs `cost` (segmentCost): only a segment that
  // costs more than every one before it makes it grow. False when the budget cannot take that.
  [[nodiscard]] bool takeSegment(std::size_t cost) noexcept {
    if (cost <= segmentCost_) return true;
    if (!take(cost - segmentCost_)) return false;
    segmentCost_ = cost;
    return true;
  }

  // The length of the longest segment with `controls` control characters that takeSegment would
  // take now, a little short of it: segmentCost is at most (2k + 3) n + 23k + 21 controls, with
  // k buffers of twice its length.
  [[nodiscard]] std::size_t longestSegmentAllowed(std::size_t controls,
                                                  bool isString) const noexcept {
    const std::size_t k = isString ? 1 : 2;
    constexpr std::size_t kEnough = std::numeric_limits<std::size_t>::max() / 2;
    const std::size_t room = left_ >= kEnough ? kEnough : left_ + segmentCost_;
    const std::size_t fixed = 32 * k + 21 * controls;
    return room > fixed ? (room - fixed) / (2 * k + 3) : 0;
  }

 private:
  std::size_t left_;
  std::size_t segmentCost_ = 0;
};

}  // namespace pipette::data::json
