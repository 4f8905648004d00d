// static_vocabulary.hpp: a vocabulary laid out and filed when the program is compiled.
//
// Internal to pipette and not installed, but the one header of this folder that another of
// pipette's libraries includes: the lexer's interface for laying out a vocabulary in another
// library's code (pipette::data lays out its commands' words with it, vocabulary.cpp). That
// interface is this header and defineStaticVocabulary, which the lexer exports (PIPETTE_API) for
// it; a change to either changes both libraries, which are built and installed together. Nothing
// else of internal/ is for use outside the lexer.
//
// A vocabulary that is rebuilt for every evaluation pays for defining its words each time:
// copying their records and filing each in its list. Laid out by makeStaticVocabulary, its
// records, group ranges and filed lists are constants of the program, and defineStaticVocabulary
// makes a configuration refer to them, copying nothing as long as no other word is defined
// before them.
//
//   constexpr auto kVocabulary = makeStaticVocabulary<staticWordCount(kGroups),
//                                                     staticGroupCount(kGroups)>(kGroups);
//   defineStaticVocabulary(*tokenizer, kVocabulary);
//
// The layout is worked out in the caller's code, by the rules of the header it was compiled
// with; the library checks it against its own (kWordLayout) and defines a vocabulary laid out
// by other rules word by word instead: slower, but it scans the same.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pipette/tokenizer/export.hpp"
#include "pipette/tokenizer/internal/word_layout.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::tokenizer::internal {

template <std::size_t Words, std::size_t Groups>
struct StaticVocabulary {
  std::uint64_t layout = kWordLayout;
  std::array<tokenRef, Words> words{};
  std::array<WordRange, Groups> groups{};
  std::array<std::uint32_t, kWordLists> listed{};
  std::array<std::uint32_t, Words> next{};

  [[nodiscard]] constexpr StaticVocabularyView view() const noexcept {
    return {layout, words.data(), Words, groups.data(), Groups, listed.data(), next.data()};
  }
};

// The number of words and of groups that makeStaticVocabulary keeps from a table of groups, each
// an object with a `key` and a range of `words`: a group with a key below 1 is left out, and so
// is an empty word.
template <class GroupTable>
constexpr std::size_t staticWordCount(const GroupTable& groups) {
  std::size_t count = 0;
  for (const auto& group : groups) {
    if (group.key < 1) continue;
    for (const std::string_view word : group.words) count += word.empty() ? 0 : 1;
  }
  return count;
}
template <class GroupTable>
constexpr std::size_t staticGroupCount(const GroupTable& groups) {
  std::size_t count = 0;
  for (const auto& group : groups) count += group.key < 1 ? 0 : 1;
  return count;
}

// Lays out a table of groups (see staticWordCount) as the same DefineStaticTokens calls, one per
// group in order, would define it, and files its lists sorted (see kListOrder): the scanner then
// stops at the first word of a list that matches. The counts must be staticWordCount and
// staticGroupCount of the table; any other is a compile error. The words must outlive every
// configuration that defines the vocabulary (string literals do).
template <std::size_t Words, std::size_t Groups, class GroupTable>
consteval StaticVocabulary<Words, Groups> makeStaticVocabulary(const GroupTable& groups) {
  static_assert(Words < kNoRef, "a static vocabulary holds fewer than 2^32 - 1 words");
  StaticVocabulary<Words, Groups> vocabulary;
  std::size_t next = 0;
  std::size_t group = 0;
  for (const auto& entry : groups) {
    if (entry.key < 1) continue;
    const std::size_t begin = next;
    for (const std::string_view word : entry.words) {
      if (!word.empty()) vocabulary.words.at(next++) = makeTokenRef(entry.key, word);
    }
    vocabulary.groups.at(group++) =
        WordRange{entry.key, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(next)};
  }
  if (next != Words || group != Groups) throw "makeStaticVocabulary: counts do not match";

  // Each word goes to the front of its list, so the order of filing decides the order of the
  // lists: shorter words first, and equal longer words newest first, leave the longest in front
  // and the oldest first among equal ones. Words of one byte are filed in definition order.
  std::array<std::uint32_t, Words> order{};
  for (std::size_t i = 0; i < Words; ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto& words = vocabulary.words;
  std::sort(order.begin(), order.end(), [&words](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t la = words[a].length;
    const std::uint32_t lb = words[b].length;
    if (la != lb) return la < lb;
    return la == 1 ? a < b : a > b;
  });
  vocabulary.listed.fill(kNoRef);
  for (const std::uint32_t word : order) {
    const std::size_t list = listOf(words[word].head, words[word].length);
    vocabulary.next[word] = vocabulary.listed[list];
    vocabulary.listed[list] = word;
  }
  return vocabulary;
}

// Defines the vocabulary in `t`, as DefineStaticTokens(group.key, group's words) for each of its
// groups in order would. REQUIRES: the vocabulary and its words outlive the configuration.
// Exported by a shared lexer for the pipe transformer's library, the one interface between the
// two that is not public: the layout check above keeps it safe across their versions.
PIPETTE_API void defineStaticVocabulary(Tokenizer& t, const StaticVocabularyView& vocabulary);
template <std::size_t Words, std::size_t Groups>
void defineStaticVocabulary(Tokenizer& t, const StaticVocabulary<Words, Groups>& vocabulary) {
  defineStaticVocabulary(t, vocabulary.view());
}

}  // namespace pipette::tokenizer::internal
