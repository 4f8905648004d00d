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
//   - each element of a list under construction: its Value, as the list's buffer grows (the
//     buffer it leaves counted until it is freed, as both are held while the elements move);
//   - each member of an object: a tree node holding the key and the Value;
//   - each string longer than a string holds in itself: its buffer;
//   - each container that is not empty: the shared block that holds it (empty containers are one
//     shared object, and cost nothing);
//   - the parser's two copies of the longest token (string or number) read so far: it keeps the
//     token's raw bytes and its decoded bytes in buffers that grow by doubling.
// Not counted: the text itself (the caller's), and the stack of open arrays and objects (at most
// kMaxNestingDepth small frames).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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

// The parser's buffers for a token of `length` bytes: its raw bytes and its decoded bytes, each
// in a buffer that grows by doubling and so holds up to twice the length.
[[nodiscard]] constexpr std::size_t tokenBuffers(std::size_t length) noexcept {
  return length == 0 ? 0 : 2 * allocated(2 * length);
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

  // Counts the parser's copies of a token of `length` bytes: only a token longer than every one
  // before it makes them grow. False when the budget cannot take that.
  [[nodiscard]] bool takeToken(std::size_t length) noexcept {
    if (length <= longestToken_) return true;
    const std::size_t more = tokenBuffers(length) - tokenBuffers(longestToken_);
    if (!take(more)) return false;
    longestToken_ = length;
    return true;
  }

 private:
  std::size_t left_;
  std::size_t longestToken_ = 0;
};

}  // namespace pipette::data::json
