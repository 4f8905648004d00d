#include "pipette/data/internal/suggest.hpp"

#include <algorithm>
#include <vector>

namespace pipette::data {
namespace {

[[nodiscard]] char lowerAscii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] bool sameLetter(char a, char b) noexcept {
  return lowerAscii(a) == lowerAscii(b);
}

// The largest distance still worth a suggestion for a typed word of `size` bytes.
[[nodiscard]] std::size_t closeEnough(std::size_t size) noexcept {
  if (size <= 3) return 1;
  if (size <= 6) return 2;
  return 3;
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t tooFar = limit + 1;
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t shorter = std::min(a.size(), b.size());
  if (longer - shorter > limit) return tooFar;
  // Three rows of the distance table: two rows back (for swaps), the last one and this one. Only
  // the cells within `limit` of the diagonal can hold a distance up to `limit`, so each row
  // computes those alone and every other cell it reads is set to too far: the work is some
  // 2 * limit + 1 cells a row however long the words are. A short word's rows live on the stack.
  const std::size_t width = b.size() + 1;
  constexpr std::size_t kStackWidth = 64;
  std::size_t onStack[3 * kStackWidth];
  std::vector<std::size_t> onHeap;
  std::size_t* cells = onStack;
  if (width > kStackWidth) {
    onHeap.resize(3 * width);
    cells = onHeap.data();
  }
  std::size_t* twoBack = cells;
  std::size_t* last = cells + width;
  std::size_t* row = cells + 2 * width;
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 1;
    const std::size_t to = std::min(b.size(), i + limit);
    // The cells a row reads outside the last rows' bands: the one left of its band (which still
    // holds what this buffer held three rows ago) and the last row's beyond its right end.
    row[from - 1] = i > limit ? tooFar : i;
    if (i + limit <= b.size()) last[i + limit] = tooFar;
    std::size_t best = row[from - 1];
    for (std::size_t j = from; j <= to; ++j) {
      const std::size_t cost = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      std::size_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1])) {
        d = std::min(d, twoBack[j - 2] + 1);
      }
      row[j] = std::min(d, tooFar);
      best = std::min(best, row[j]);
    }
    if (best > limit) return tooFar;
    std::swap(twoBack, last);
    std::swap(last, row);
  }
  return std::min(last[b.size()], tooFar);
}

std::string_view closestWord(std::string_view typed, std::span<const std::string_view> candidates) {
  const std::size_t limit = closeEnough(typed.size());
  std::string_view best;
  std::size_t bestDistance = limit + 1;
  for (const std::string_view word : candidates) {
    const std::size_t d = editDistance(typed, word, std::min(limit, bestDistance));
    if (d < bestDistance) {
      best = word;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace pipette::data
