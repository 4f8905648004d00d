#include "pipette/data/text/substring_search.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pipette::data {
namespace {

// The longest rest of a pattern (after its first two bytes) that is compared by one call of
// memcmp where its first two bytes are found.
constexpr std::size_t kQuickCompareSize = 32;

// The number of bytes at the start of `a` and `b` that are equal, at most `size`: eight bytes
// at a time, so that a long run costs little more than reading it. Reads at most `size` bytes of
// each.
std::size_t commonPrefixSize(const char* a, const char* b, std::size_t size) noexcept {
  std::size_t i = 0;
  for (; size - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) {
      const std::uint64_t diff = x ^ y;
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                  : std::countl_zero(diff);
      return i + static_cast<std::size_t>(bits / 8);
    }
  }
  while (i < size && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

SubstringSearcher::SubstringSearcher(std::string_view pattern) : pattern_(pattern) {
  if (pattern_.size() < 2) return;
  border_.assign(pattern_.size(), 0);
  std::size_t matched = 0;
  for (std::size_t i = 1; i < pattern_.size(); ++i) {
    while (matched > 0 && pattern_[i] != pattern_[matched]) matched = border_[matched - 1];
    if (pattern_[i] == pattern_[matched]) ++matched;
    border_[i] = matched;
  }
}

std::size_t SubstringSearcher::find(std::string_view text, std::size_t from) const noexcept {
  const std::size_t size = pattern_.size();
  const char* const data = text.data();
  std::size_t matched = 0;  // bytes of the pattern that end just before data[pos]
  std::size_t pos = from;
  while (true) {
    // Falling back only makes the matched part shorter, so once the rest of the pattern does not
    // fit in the rest of the text, no occurrence does.
    if (pos > text.size() || text.size() - pos < size - matched) return std::string_view::npos;
    if (matched == 0) {
      // Nothing matched: skip to the next byte that can begin an occurrence that fits.
      const void* first = std::memchr(data + pos, pattern_[0], text.size() - pos - size + 1);
      if (first == nullptr) return std::string_view::npos;
      pos = static_cast<std::size_t>(static_cast<const char*>(first) - data);
      if (size == 1) return pos;
      // Most first bytes that begin no occurrence differ in the byte after: then nothing is
      // matched and the skip goes on from that byte.
      if (data[pos + 1] != pattern_[1]) {
        ++pos;
        continue;
      }
      // The rest of a short pattern in one call, which reads a bounded number of bytes.
      if (size - 2 <= kQuickCompareSize &&
          std::memcmp(data + pos + 2, pattern_.data() + 2, size - 2) == 0) {
        return pos;
      }
    }
    const std::size_t equal =
        commonPrefixSize(data + pos, pattern_.data() + matched, size - matched);
    matched += equal;
    pos += equal;
    if (matched == size) return pos - size;
    // data[pos] differs from the next byte of the pattern, and matched > 0 (a first byte was
    // found, or the part matched before stays): the longest border of the matched part stays
    // matched, and data[pos] is tried against the byte after it. Each fallback undoes at least
    // one byte that was matched, so the fallbacks of all calls are at most as many as the bytes
    // matched, and those at most the text's length.
    matched = border_[matched - 1];
  }
}

}  // namespace pipette::data
