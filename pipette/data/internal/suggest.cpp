#include "pipette/data/internal/suggest.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// The most deletions a word of `size` bytes is filed under: the largest limit of a typed word
// that could be close enough to it (no more than its bytes).
[[nodiscard]] std::size_t deletionsToFile(std::size_t size) noexcept {
  std::size_t most = 0;
  for (std::size_t typed = 0; typed <= size + 3; ++typed) {
    const std::size_t limit = closeEnough(typed);
    const std::size_t gap = typed > size ? typed - size : size - typed;
    if (gap <= limit) most = std::max(most, limit);
  }
  return std::min(most, size);
}

[[nodiscard]] std::uint32_t hashText(std::string_view text) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325U;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3U;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

// The longest text a deletion is made from: a filed word, or a typed word that may be close to
// one (kIndexedSize + 3 bytes).
constexpr std::size_t kMaxDeleted = WordSuggester::kIndexedSize + 3;

// Calls `visit` with the hash of `text` (of `size` bytes) and of every text that deleting at most
// `most` of its bytes at `from` or after leaves; a text may come more than once.
template <class Visit>
void forEachDeletion(const char* text, std::size_t size, std::size_t from, std::size_t most,
                     Visit& visit) {
  visit(hashText(std::string_view(text, size)));
  if (most == 0) return;
  char shorter[kMaxDeleted];
  for (std::size_t i = from; i < size; ++i) {
    std::copy(text, text + i, shorter);
    std::copy(text + i + 1, text + size, shorter + i);
    forEachDeletion(shorter, size - 1, i, most - 1, visit);
  }
}

// The hashes of the texts that deleting at most `most` bytes of `word` (ASCII letters lowered)
// leaves, each once, sorted. REQUIRES: word.size() <= kMaxDeleted.
void deletionHashes(std::string_view word, std::size_t most, std::vector<std::uint32_t>& out) {
  char lowered[kMaxDeleted];
  std::transform(word.begin(), word.end(), lowered, lowerAscii);
  out.clear();
  const auto add = [&out](std::uint32_t hash) { out.push_back(hash); };
  forEachDeletion(lowered, word.size(), 0, most, add);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The first of the `candidates` (indices into `words`, ascending) closest to `typed`, as
// closestWord chooses.
std::string_view closestOf(std::string_view typed, std::span<const std::string_view> words,
                           std::span<const std::uint32_t> candidates) {
  const std::size_t limit = closeEnough(typed.size());
  std::string_view best;
  std::size_t bestDistance = limit + 1;
  for (const std::uint32_t i : candidates) {
    const std::size_t d = editDistance(typed, words[i], std::min(limit, bestDistance));
    if (d < bestDistance) {
      best = words[i];
      bestDistance = d;
    }
  }
  return best;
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

WordSuggester::WordSuggester(std::vector<std::string_view> words, std::size_t indexFrom)
    : words_(std::move(words)) {
  if (words_.size() < indexFrom || words_.size() >= UINT32_MAX) return;
  indexed_ = true;
  std::vector<std::uint32_t> hashes;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const std::string_view word = words_[i];
    const auto index = static_cast<std::uint32_t>(i);
    if (word.size() > kIndexedSize) {
      long_.emplace_back(word.size(), index);
      continue;
    }
    deletionHashes(word, deletionsToFile(word.size()), hashes);
    for (const std::uint32_t hash : hashes) {
      filed_.push_back(std::uint64_t{hash} << 32 | index);
    }
  }
  if (filed_.size() >= UINT32_MAX) {
    // Beyond what the directory counts: every question compares with every word.
    indexed_ = false;
    filed_ = {};
    long_ = {};
    return;
  }
  std::sort(filed_.begin(), filed_.end());
  std::sort(long_.begin(), long_.end());
  directoryBits_ = std::clamp(static_cast<unsigned>(std::bit_width(filed_.size() / 4)), 1U, 24U);
  directory_.resize((std::size_t{1} << directoryBits_) + 1);
  std::size_t at = 0;
  for (std::size_t prefix = 0; prefix + 1 < directory_.size(); ++prefix) {
    directory_[prefix] = static_cast<std::uint32_t>(at);
    while (at < filed_.size() && (filed_[at] >> (64 - directoryBits_)) == prefix) ++at;
  }
  directory_.back() = static_cast<std::uint32_t>(filed_.size());
}

void WordSuggester::filedCandidates(std::string_view typed, std::size_t limit,
                                    std::vector<std::uint32_t>& out) const {
  std::vector<std::uint32_t> hashes;
  deletionHashes(typed, limit, hashes);
  for (const std::uint32_t hash : hashes) {
    const std::size_t prefix = hash >> (32 - directoryBits_);
    for (std::size_t at = directory_[prefix]; at < directory_[prefix + 1]; ++at) {
      if ((filed_[at] >> 32) == hash) out.push_back(static_cast<std::uint32_t>(filed_[at]));
    }
  }
}

void WordSuggester::sizedCandidates(std::string_view typed, std::size_t limit,
                                    std::vector<std::uint32_t>& out) const {
  const std::size_t shortest = typed.size() > limit ? typed.size() - limit : 0;
  for (auto at = std::lower_bound(long_.begin(), long_.end(), std::make_pair(shortest, 0U));
       at != long_.end() && at->first <= typed.size() + limit; ++at) {
    out.push_back(at->second);
  }
}

std::string_view WordSuggester::closest(std::string_view typed) const {
  if (!indexed_) return closestWord(typed, words_);
  const std::size_t limit = closeEnough(typed.size());
  std::vector<std::uint32_t> candidates;
  if (typed.size() <= kIndexedSize + limit) filedCandidates(typed, limit, candidates);
  if (typed.size() + limit > kIndexedSize) sizedCandidates(typed, limit, candidates);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return closestOf(typed, words_, candidates);
}

}  // namespace pipette::data
