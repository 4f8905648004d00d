// tokenizer.hpp: the configuration of the lexer and its entry points.
//
// A Tokenizer is configured first (New, the flag calls, DefineTokens, DefineStringToken) and then
// scans any number of texts with ParseString or ParseBytes. A scan turns the whole input at once
// into a chain of tokens: defined words (longest first), keywords (runs of letters), integer and
// float literals, quoted strings, and single unrecognised bytes. Whitespace (space, tab, LF, CR)
// makes no token; each token keeps the whitespace before it as its indent. The scan reports no
// errors: an unrecognised byte becomes a token of its own, an unterminated string runs to the end
// of the input, and a zero byte ends the scan where it stands.
//
// Example:
//   auto t = Tokenizer::New();
//   t->DefineTokens(1, {"|"}).DefineTokens(2, {"upper", "toupper"});
//   Stream s = t->ParseString("toupper | x2");
//   // toupper (key 2), | (key 1), the keyword x and the integer 2
//
// Thread safety: configuration must be finished before the first scan. After that, scans may run
// on several threads at once; they share the configuration read-only and the token pool, which
// is safe for concurrent use. A Tokenizer is neither copied nor moved, because tokens refer to
// its definitions and streams to its pool: it is handed out as a std::unique_ptr.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/tokenizer/internal/inline_buffer.hpp"
#include "pipette/tokenizer/internal/token_pool.hpp"
#include "pipette/tokenizer/stream.hpp"
#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer {
namespace internal {
class parsing;
}  // namespace internal

// Option bits of a Tokenizer (Flags()).
inline constexpr std::uint16_t fStopOnUnknown = 1;           // end the scan at an unknown byte
inline constexpr std::uint16_t fAllowKeywordUnderscore = 2;  // '_' in keywords, also first
inline constexpr std::uint16_t fAllowNumberUnderscore = 4;   // '_' among a number's integer digits
inline constexpr std::uint16_t fAllowNumberInKeyword = 8;    // digits in keywords after the first

// The byte that advances the line counter.
inline constexpr char newLine = '\n';

// The bytes that count as whitespace in a new Tokenizer, in this order.
inline constexpr std::string_view defaultWhiteSpaces = " \t\n\r";

// For each byte, whether it is one of defaultWhiteSpaces: one constant table that every
// configuration shares, since none changes its whitespace.
inline constexpr std::array<bool, 256> kIsDefaultWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (const char c : defaultWhiteSpaces) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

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

// The longest word a Tokenizer defines; a longer one is skipped.
inline constexpr std::size_t kMaxWordSize = UINT32_MAX;

// One defined word: the key it scans as, and its bytes (owned by the Tokenizer, or static). It
// is a plain record, so that a vocabulary of many words is filed without per-word constructors.
struct tokenRef {
  TokenKey Key;
  const char* bytes;
  std::uint64_t head;  // wordHead of the word
  std::uint32_t length;

  [[nodiscard]] std::string_view Token() const noexcept { return {bytes, length}; }
};

// The record of `word` (non-empty, at most kMaxWordSize bytes) under `key`.
constexpr tokenRef makeTokenRef(TokenKey key, std::string_view word) noexcept {
  return tokenRef{key, word.data(), wordHead(word), static_cast<std::uint32_t>(word.size())};
}

// Marks the end of a word list (see Tokenizer::links_).
inline constexpr std::uint32_t kNoRef = UINT32_MAX;

// The scanner's word lists (see Tokenizer::refs_): one for each byte, holding the words of that
// one byte, then 256 for the longer words, by their first two bytes.
inline constexpr std::size_t kWordLists = 512;
// The list of the longer words that begin with the first two bytes of `head` (see wordHead).
constexpr std::size_t pairList(std::uint64_t head) noexcept {
  return 256 + ((head & 0xFF) * 31 + ((head >> 8) & 0xFF)) % 256;
}
// The list of a word with the given head and length.
constexpr std::size_t listOf(std::uint64_t head, std::size_t length) noexcept {
  return length == 1 ? (head & 0xFF) : pairList(head);
}

// One group of defined words: its key and the range [begin, end) of its records.
struct WordRange {
  TokenKey key;
  std::uint32_t begin;
  std::uint32_t end;
};

// One step of filing a static vocabulary: a word (its place among the records) and its list.
struct FilingStep {
  std::uint16_t word;
  std::uint16_t list;  // listOf the word
};

// A vocabulary laid out at compile time: the record of every word in definition order, the
// range of each group's records, and the order in which to file the words so that every list of
// longer words comes out sorted longest first (equal lengths oldest first): shorter words first,
// and among equal longer words the newest first (each goes to the front of its list). Only the
// filing itself is left for DefineStaticVocabulary to do, each time a configuration is built.
template <std::size_t Words, std::size_t Groups>
struct StaticVocabulary {
  std::array<tokenRef, Words> words{};
  std::array<FilingStep, Words> filing{};
  std::array<WordRange, Groups> groups{};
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

// Lays out a table of groups (see staticWordCount) as a StaticVocabulary, at compile time:
//   constexpr auto kVocabulary = makeStaticVocabulary<staticWordCount(kGroups),
//                                                     staticGroupCount(kGroups)>(kGroups);
// The counts must be those two; any other is a compile error.
template <std::size_t Words, std::size_t Groups, class GroupTable>
consteval StaticVocabulary<Words, Groups> makeStaticVocabulary(const GroupTable& groups) {
  static_assert(Words <= UINT16_MAX, "a static vocabulary holds at most 65535 words");
  StaticVocabulary<Words, Groups> vocabulary;
  std::size_t next = 0;
  std::size_t group = 0;
  for (const auto& entry : groups) {
    if (entry.key < 1) continue;
    const std::size_t begin = next;
    for (const std::string_view word : entry.words) {
      if (word.empty()) continue;
      vocabulary.filing.at(next) =
          FilingStep{static_cast<std::uint16_t>(next),
                     static_cast<std::uint16_t>(listOf(wordHead(word), word.size()))};
      vocabulary.words.at(next++) = makeTokenRef(entry.key, word);
    }
    vocabulary.groups.at(group++) =
        WordRange{entry.key, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(next)};
  }
  if (next != Words || group != Groups) throw "makeStaticVocabulary: counts do not match";
  // Shorter words first; equal longer words newest first, so that the oldest ends in front of
  // them. Words of one byte keep definition order (their lists stay newest first, like lists
  // filed one definition at a time).
  const auto& words = vocabulary.words;
  std::sort(vocabulary.filing.begin(), vocabulary.filing.end(),
            [&words](const FilingStep& a, const FilingStep& b) {
              const std::uint32_t la = words[a.word].length;
              const std::uint32_t lb = words[b.word].length;
              if (la != lb) return la < lb;
              return la == 1 ? a.word < b.word : a.word > b.word;
            });
  return vocabulary;
}

class Tokenizer {
 public:
  // A new configuration: no flags, no words, no string kinds, whitespace defaultWhiteSpaces, an
  // empty token pool.
  [[nodiscard]] static std::unique_ptr<Tokenizer> New();

  // A configuration is made and dropped once per evaluation; each thread keeps the memory of the
  // last one it dropped (sizeof(Tokenizer), some 5 KB, never its contents) for the next one it
  // makes. A thread's block is freed when the thread ends, the main thread's when the process
  // does; a configuration may be made and dropped at any time, in destructors that run at thread
  // or process exit included (see spare_block.hpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  Tokenizer(const Tokenizer&) = delete;  // tokens refer to the definitions
  Tokenizer& operator=(const Tokenizer&) = delete;
  Tokenizer(Tokenizer&&) = delete;
  Tokenizer& operator=(Tokenizer&&) = delete;
  ~Tokenizer();

  // Each flag call sets one option bit and returns this configuration, for chaining.
  Tokenizer& AllowKeywordUnderscore() noexcept;  // fAllowKeywordUnderscore
  Tokenizer& AllowNumbersInKeyword() noexcept;   // fAllowNumberInKeyword
  Tokenizer& AllowNumberUnderscore() noexcept;   // fAllowNumberUnderscore
  Tokenizer& StopOnUnknown() noexcept;           // fStopOnUnknown
  [[nodiscard]] std::uint16_t Flags() const noexcept { return flags_; }

  // Defines each word as a fixed token with `key`, copying its bytes. A key below 1 defines
  // nothing; an empty word is skipped, and so is one longer than kMaxWordSize. Among the words with
  // the same first byte the scanner tries the longest first, and words of equal length in the order
  // of definition. A later call for the same key replaces the key's word list (read by injects) but
  // the earlier words still scan. Returns this configuration.
  Tokenizer& DefineTokens(TokenKey key, std::initializer_list<std::string_view> tokens);
  Tokenizer& DefineTokens(TokenKey key, std::span<const std::string_view> tokens);
  Tokenizer& DefineTokens(TokenKey key, const std::vector<std::string>& tokens);

  // The same as DefineTokens, but the words are not copied: the configuration refers to them.
  // REQUIRES: the words outlive this configuration (string literals, constant tables). For a
  // vocabulary that is rebuilt often this saves copying every word each time.
  Tokenizer& DefineStaticTokens(TokenKey key, std::span<const std::string_view> tokens);

  // Defines a vocabulary laid out when the program was compiled (see makeStaticVocabulary): the
  // same as DefineStaticTokens(group.key, group.words) for each of its groups in order, but the
  // configuration refers to the word records themselves (copying them only when more words are
  // defined after them) and files them in one pass.
  // REQUIRES: the vocabulary and its words outlive this configuration. Returns this
  // configuration.
  template <std::size_t Words, std::size_t Groups>
  Tokenizer& DefineStaticVocabulary(const StaticVocabulary<Words, Groups>& vocabulary) {
    appendStaticVocabulary(vocabulary.words.data(), vocabulary.filing.data(), Words,
                           vocabulary.groups.data(), Groups);
    return *this;
  }

  // Defines a quoted-string kind with the given start and end tokens, no escape byte, no
  // special symbols and no injects, and returns it for further settings (SetEscapeSymbol,
  // SpecSymbols, Injects). The kinds are tried in the order of definition. A kind with an empty
  // start token is returned but never used. The reference stays valid as long as this
  // configuration.
  StringSettings& DefineStringToken(TokenKey key, std::string_view startToken,
                                    std::string_view endToken);

  // Scans the whole of `str` and returns the stream of its tokens. The bytes are not copied:
  // REQUIRES that `str` stays unchanged and alive, and this configuration alive, for as long
  // as the stream's tokens are read.
  [[nodiscard]] Stream ParseString(std::string_view str);
  [[nodiscard]] Stream ParseBytes(std::span<const std::byte> str);

  // The words defined under `key` by the latest DefineTokens call for it, in definition order.
  [[nodiscard]] std::span<const tokenRef> TokensOf(TokenKey key) const noexcept;

  // The string kinds in the order of definition (those with a non-empty start token).
  [[nodiscard]] std::span<StringSettings* const> Quotes() const noexcept {
    return {quotes_.data(), quotes_.size()};
  }

  // The bytes that count as whitespace.
  [[nodiscard]] std::string_view WhiteSpaces() const noexcept { return defaultWhiteSpaces; }

  // The number of token records the pool has made so far.
  [[nodiscard]] std::size_t PoolCapacity() const { return pool_.capacity(); }

 private:
  friend class internal::parsing;
  friend class Stream;
  Tokenizer();

  // Tokens taken from and given back to the pool (see token_pool.hpp).
  [[nodiscard]] internal::TokenPool::Chain allocTokens(std::size_t count) { return pool_.takeChain(count); }
  void freeToken(Token* token) noexcept;
  void freeChain(Token* head) noexcept { pool_.giveChain(head); }
  void freeChain(const internal::TokenPool::Chain& chain) noexcept { pool_.giveChain(chain); }

  std::string_view storeWord(std::string_view word);
  // Defines the words under `key`, copying their bytes when `copy` is set.
  void defineWords(TokenKey key, const std::string_view* words, std::size_t count, bool copy);
  void appendStaticVocabulary(const tokenRef* words, const FilingStep* filing,
                              std::size_t wordCount, const WordRange* groups,
                              std::size_t groupCount);
  void fileWords(std::size_t begin, std::size_t end);

  // The definitions. refs_ holds every word ever defined, in definition order: its own copies,
  // or the records of a static vocabulary as long as it is the only definition, so that the
  // usual configuration copies none. The words are filed in intrusive lists, index_
  // holding each list's first word and links_ each word's next one: a word of one byte in the
  // list of that byte, a longer word in the list of its first two bytes (256 lists, pairs that
  // hash alike sharing one; see listOf). Defining a word puts it at the front of its list; a
  // static vocabulary is filed in an order worked out at compile time so that its lists come out
  // sorted longest first (equal lengths oldest first), and sortedLists_ says whether every list
  // of longer words is still so. The scanner walks the list of the input's next two bytes: in a
  // sorted list the first word that matches is the one, in any other it keeps the longest that
  // matches (the oldest among equal ones, by its place among the records). Only when none
  // matches does it look for a word of one byte (the oldest of that byte). Either way the longest
  // word with the input's first byte wins, as a walk of those words sorted longest first would
  // find.
  // groups_ holds, for each DefineTokens call, its key and the range of its words (the latest
  // call for a key is the one that counts): its own, or a static vocabulary's as long as they
  // are the only ones.

  std::uint16_t flags_ = 0;
  internal::BorrowingBuffer<tokenRef, 16> refs_;
  bool sortedLists_ = true;
  internal::InlineBuffer<std::uint32_t, 128> links_;
  internal::BorrowingBuffer<WordRange, 16> groups_;
  std::array<std::uint32_t, kWordLists> index_;
  std::vector<std::unique_ptr<char[]>> wordBlocks_;  // the bytes of copied words
  std::size_t wordBlockUsed_ = 0;
  std::size_t wordBlockSize_ = 0;
  // The string kinds: the first few in place, any further ones on the heap.
  // The first few are made in place as they are defined (a configuration pays only for the
  // kinds it defines); inlineSettingsUsed_ of them live.
  static constexpr std::size_t kInlineSettings = 2;
  alignas(StringSettings) std::byte inlineSettings_[kInlineSettings * sizeof(StringSettings)];
  std::size_t inlineSettingsUsed_ = 0;
  std::vector<std::unique_ptr<StringSettings>> moreSettings_;
  internal::InlineBuffer<StringSettings*, 4> quotes_;
  internal::TokenPool pool_;
};

}  // namespace pipette::tokenizer
