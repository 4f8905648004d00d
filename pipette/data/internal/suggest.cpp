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
  // Three rows of the distance table: two rows back (for swaps), the last one and this one.
  std::vector<std::size_t> twoBack(b.size() + 1);
  std::vector<std::size_t> last(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = sameLetter(a[i - 1], b[j - 1]) ? 0 : 1;
      std::size_t d = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && sameLetter(a[i - 1], b[j - 2]) && sameLetter(a[i - 2], b[j - 1])) {
        d = std::min(d, twoBack[j - 2] + 1);
      }
      row[j] = d;
      best = std::min(best, d);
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
