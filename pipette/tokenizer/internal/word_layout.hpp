// word_layout.hpp: how the word index files its words, shared by the index and the compile-time
// builder of static vocabularies.
//
// Internal to the lexer, not part of the public interface. Every word is a tokenRef record
// (tokenizer.hpp) whose `head` packs its first eight bytes (wordHead). The records are filed in
// intrusive lists: a list's first word is kept per list, and each word's next one per word. A
// word of one byte goes to the list of that byte, a longer word to one of 256 lists chosen by its
// first two bytes (listOf). A static vocabulary (static_vocabulary.hpp) comes with its lists
// already filed when the program is compiled, in the caller's code; kWordLayout fingerprints all
// of the above, so that the library can tell a vocabulary laid out by other rules than its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pipette/tokenizer/token.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::internal {

// The first eight bytes of `word` (all of it if shorter) packed into one number, the first byte
// lowest and missing bytes zero: the scanner compares the start of a word with one operation.
constexpr std::uint64_t wordHead(std::string_view word) noexcept {
  std::uint64_t head = 0;
  const std::size_t size = word.size() < 8 ? word.size() : 8;
  for (std::size_t i = 0; i < size; ++i) {
    head |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  }
  return head;
}

// The record of `word` (non-empty, at most kMaxWordSize bytes) under `key`.
constexpr tokenRef makeTokenRef(TokenKey key, std::string_view word) noexcept {
  return tokenRef{key, word.data(), wordHead(word), static_cast<std::uint32_t>(word.size())};
}

// Marks the end of a word list, and a list without words.
inline constexpr std::uint32_t kNoRef = UINT32_MAX;

// The lists: one for each byte, holding the words of that one byte, then 256 for the longer
// words, by their first two bytes.
inline constexpr std::size_t kWordLists = 512;
// The list of the longer words that begin with the first two bytes of `head` (see wordHead).
constexpr std::size_t pairList(std::uint64_t head) noexcept {
  return 256 + ((head & 0xFF) * 31 + ((head >> 8) & 0xFF)) % 256;
}
// The list of a word with the given head and length.
constexpr std::size_t listOf(std::uint64_t head, std::size_t length) noexcept {
  return length == 1 ? (head & 0xFF) : pairList(head);
}

// The order of the words in a list of a static vocabulary: longer words longest first, equal
// lengths oldest first; words of one byte newest first. Raise it when that order changes.
inline constexpr std::uint64_t kListOrder = 1;

// A fingerprint of the layout: the number of lists, the record's size, how words are packed and
// which list each byte and a sample of byte pairs go to, and the order within lists.
inline constexpr std::uint64_t kWordLayout = [] {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the numbers
  const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ULL; };
  mix(kWordLists);
  mix(kListOrder);
  mix(sizeof(tokenRef));
  mix(wordHead("\x01\x02\x03\x04\x05\x06\x07\x08\x09"));
  for (std::uint64_t first = 0; first < 256; ++first) {
    mix(listOf(first, 1));
    for (std::uint64_t second = first % 7; second < 256; second += 7) {
      mix(pairList(first | (second << 8)));
    }
  }
  return hash;
}();

// One group of defined words: its key and the range [begin, end) of its records.
struct WordRange {
  TokenKey key;
  std::uint32_t begin;
  std::uint32_t end;
};

// A vocabulary laid out and filed when the program was compiled, as the word index takes it: the
// records of every word in definition order, the range of each group's records (one group per
// definition call), and the lists filed from them (listed[kWordLists] and next[word]).
// `layout` comes first and is the kWordLayout of the code that laid the vocabulary out.
struct StaticVocabularyView {
  std::uint64_t layout;
  const tokenRef* words;
  std::size_t wordCount;
  const WordRange* groups;
  std::size_t groupCount;
  const std::uint32_t* listed;  // each list's first word, kNoRef for none
  const std::uint32_t* next;    // each word's next word in its list, kNoRef at the end
};

}  // namespace pipette::tokenizer::internal
