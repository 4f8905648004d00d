// word_index.hpp: the defined words of a configuration, and the longest of them at a position.
//
// Internal to the lexer, not part of the public interface. The index owns the word records (see
// word_layout.hpp), the lists they are filed in, and the groups that TokensOf reads (one per
// definition call; the latest for a key is the one that counts). Among the words with the
// input's first byte the longest that matches wins, the oldest definition among equal ones.
//
// A configuration is rebuilt for every evaluation from the same constant vocabulary, so the index
// refers to a static vocabulary's records, groups and filed lists instead of copying them, and
// copies them only when more words are defined after them; a configuration built from one
// static vocabulary copies, fills and clears nothing. Its own tables live inside the object while
// they fit.
//
// Thread safety: defining words changes the index; lookups and wordsOf only read it and may run
// on several threads at once once the definitions are finished.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "pipette/base/inline_buffer.hpp"
#include "pipette/tokenizer/internal/word_layout.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer::internal {

class WordIndex;

// A defined word found in the input, and its size. The size comes from the search itself, not
// from the record: the scan's next position waits for it, and reading the record first would
// make every token wait for that load too.
struct WordMatch {
  const tokenRef* word;  // null when none matched
  std::size_t size;
};

// The fields of a WordIndex that a lookup reads, copied for a run of lookups (WordIndex::lookup):
// a scan keeps them in registers instead of reading them again after every token it writes.
class WordLookup {
 public:
  // The longest defined word that the input continues with at `pos`, the oldest definition among
  // equal ones; no word when none matches. REQUIRES: pos < input.size().
  [[nodiscard]] WordMatch longestAt(std::string_view input, std::size_t pos) const noexcept;

 private:
  friend class WordIndex;
  const tokenRef* refs_;
  const std::uint32_t* next_;
  const std::uint32_t* listed_;
  bool sorted_;
};

class WordIndex {
 public:
  WordIndex() noexcept = default;
  WordIndex(const WordIndex&) = delete;  // the lists may point into the object itself
  WordIndex& operator=(const WordIndex&) = delete;

  // Defines `count` words under `key`, in order: a key below 1 defines nothing, and an empty word
  // or one longer than kMaxWordSize is skipped. With `copy` the index keeps copies of the bytes;
  // without, it refers to them (REQUIRES: they outlive the index).
  void define(TokenKey key, const std::string_view* words, std::size_t count, bool copy);

  // Defines a static vocabulary (static_vocabulary.hpp), as define(group.key, its words, false)
  // for each group in order would. REQUIRES: the vocabulary outlives the index.
  void defineStatic(const StaticVocabularyView& vocabulary);

  // What a run of lookups reads, valid until the next definition.
  [[nodiscard]] WordLookup lookup() const noexcept {
    WordLookup reading;
    reading.refs_ = refs_.data();
    reading.next_ = next_.data();
    reading.listed_ = listed_;
    reading.sorted_ = sorted_;
    return reading;
  }

  // The words of the latest definition call for `key`, in definition order; empty when there was
  // none. Valid until the next definition.
  [[nodiscard]] std::span<const tokenRef> wordsOf(TokenKey key) const noexcept;

 private:
  void fileWords(std::size_t begin, std::size_t end);
  void addGroup(TokenKey key, std::size_t begin, std::size_t end);
  std::string_view storeWord(std::string_view word);

  // The records of every word ever defined, in definition order, and the groups.
  base::BorrowingBuffer<tokenRef, 16> refs_;
  base::BorrowingBuffer<WordRange, 16> groups_;
  // The lists: each list's first word (a static vocabulary's, a constant table of empty lists, or
  // ownListed_ once words are filed here), and each word's next one.
  const std::uint32_t* listed_ = kNoWords.data();
  base::BorrowingBuffer<std::uint32_t, 128> next_;
  // Whether every list of longer words is sorted longest first, equal lengths oldest first: the
  // scan then stops at the first word that matches instead of walking the list to its end.
  bool sorted_ = true;
  std::array<std::uint32_t, kWordLists> ownListed_;  // unset until listed_ points to it
  // The bytes of copied words, in blocks.
  std::vector<std::unique_ptr<char[]>> wordBlocks_;
  std::size_t wordBlockUsed_ = 0;
  std::size_t wordBlockSize_ = 0;

  static constexpr std::array<std::uint32_t, kWordLists> kNoWords = [] {
    std::array<std::uint32_t, kWordLists> lists{};
    lists.fill(kNoRef);
    return lists;
  }();
};

namespace word_match {

// The bits of a word head that a word of n bytes fills, for n up to 8.
inline constexpr std::uint64_t kHeadMask[9] = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFF,
                                               0xFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFFFF};

// The bytes of `input` from `pos` on (at least one) packed as wordHead packs a word: the eight
// bytes there in one load, or, near the end of an input of eight bytes or more, its last eight
// shifted down to those left.
inline std::uint64_t inputHead(std::string_view input, std::size_t pos) noexcept {
  const std::size_t left = input.size() - pos;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t head = 0;
    if (left >= 8) {
      std::memcpy(&head, input.data() + pos, 8);
      return head;
    }
    if (input.size() >= 8 && left != 0) {
      std::memcpy(&head, input.data() + input.size() - 8, 8);
      return head >> (8 * (8 - left));
    }
  }
  return wordHead(input.substr(pos));
}

// Whether the bytes of `word` past its first eight equal those of `in` (both `size` long). The
// tails of words are short, so a plain loop beats a call to memcmp.
inline bool sameTail(const char* word, const char* in, std::size_t size) noexcept {
  for (std::size_t i = 8; i < size; ++i) {
    if (word[i] != in[i]) return false;
  }
  return true;
}

}  // namespace word_match

// Inline: the scanner calls it at every token. The list of the input's first two bytes holds
// every longer word that can match (with others whose pairs hash alike); a word's first eight
// bytes are compared with the input's in one operation, any further bytes one by one. Only when
// none matches can a word of one byte, listed by that byte, be the match: the oldest of them.
[[gnu::always_inline]] inline WordMatch WordLookup::longestAt(std::string_view input,
                                                              std::size_t pos) const noexcept {
  const std::size_t left = input.size() - pos;
  const char* const in = input.data() + pos;
  const std::uint64_t head = word_match::inputHead(input, pos);
  const tokenRef* const refs = refs_;
  const std::uint32_t* const next = next_;
  std::uint32_t best = kNoRef;
  std::size_t bestSize = 0;
  if (left >= 2) {
    for (std::uint32_t r = listed_[pairList(head)]; r != kNoRef; r = next[r]) {
      const tokenRef& ref = refs[r];
      const std::size_t size = ref.length;
      if (size > left || size < bestSize) continue;
      if (size <= 8) {
        if (((head ^ ref.head) & word_match::kHeadMask[size]) != 0) continue;
      } else if (head != ref.head || !word_match::sameTail(ref.bytes, in, size)) {
        continue;
      }
      if (size == bestSize && r > best) continue;  // an equal word defined later
      best = r;
      bestSize = size;
      if (sorted_) break;
    }
  }
  if (best == kNoRef) {
    for (std::uint32_t r = listed_[static_cast<unsigned char>(*in)]; r != kNoRef; r = next[r]) {
      if (r < best) best = r;
    }
    if (best == kNoRef) return {nullptr, 0};
    bestSize = 1;
  }
  return {refs + best, bestSize};
}

}  // namespace pipette::tokenizer::internal
