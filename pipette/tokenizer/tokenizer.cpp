#include "pipette/tokenizer/tokenizer.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "pipette/tokenizer/internal/parser.hpp"
#include "pipette/tokenizer/internal/spare_block.hpp"

namespace pipette::tokenizer {
namespace {

// Room for the copied words of a typical vocabulary in one block; a larger word gets a block of
// its own.
constexpr std::size_t kWordBlock = 2048;

// `size`, hidden from the optimiser (see the constructor).
std::size_t opaqueSize(std::size_t size) noexcept {
#if defined(__GNUC__)
  asm("" : "+r"(size));
#endif
  return size;
}

}  // namespace

void* Tokenizer::operator new(std::size_t size) {
  if (size == sizeof(Tokenizer)) {
    if (void* block = internal::takeSpareBlock()) return block;
  }
  return ::operator new(size);
}

void Tokenizer::operator delete(void* block, std::size_t size) noexcept {
  if (size == sizeof(Tokenizer) && internal::keepSpareBlock(block)) return;
  ::operator delete(block);
}

Tokenizer::Tokenizer() {
  // Every list empty. kNoRef has every bit set, so one byte fill does it. The size goes through
  // opaqueSize so that the C library's memset does the fill: compilers expand a fill of a known
  // size into a string-store instruction whose start-up alone costs more here.
  static_assert(kNoRef == 0xFFFFFFFF);
  std::memset(index_.data(), 0xFF, opaqueSize(sizeof(index_)));
}

Tokenizer::~Tokenizer() {
  auto* const settings = std::launder(reinterpret_cast<StringSettings*>(inlineSettings_));
  std::destroy(settings, settings + inlineSettingsUsed_);
}

std::unique_ptr<Tokenizer> Tokenizer::New() {
  return std::unique_ptr<Tokenizer>(new Tokenizer());
}

Tokenizer& Tokenizer::AllowKeywordUnderscore() noexcept {
  flags_ |= fAllowKeywordUnderscore;
  return *this;
}

Tokenizer& Tokenizer::AllowNumbersInKeyword() noexcept {
  flags_ |= fAllowNumberInKeyword;
  return *this;
}

Tokenizer& Tokenizer::AllowNumberUnderscore() noexcept {
  flags_ |= fAllowNumberUnderscore;
  return *this;
}

Tokenizer& Tokenizer::StopOnUnknown() noexcept {
  flags_ |= fStopOnUnknown;
  return *this;
}

std::string_view Tokenizer::storeWord(std::string_view word) {
  if (word.size() > kWordBlock) {
    auto block = std::make_unique<char[]>(word.size());
    std::memcpy(block.get(), word.data(), word.size());
    const std::string_view stored(block.get(), word.size());
    // Keep the current block the last one, so that later small words still fill it.
    wordBlocks_.insert(wordBlocks_.begin(), std::move(block));
    return stored;
  }
  if (wordBlocks_.empty() || wordBlockSize_ - wordBlockUsed_ < word.size()) {
    wordBlocks_.push_back(std::make_unique<char[]>(kWordBlock));
    wordBlockUsed_ = 0;
    wordBlockSize_ = kWordBlock;
  }
  char* const at = wordBlocks_.back().get() + wordBlockUsed_;
  std::memcpy(at, word.data(), word.size());
  wordBlockUsed_ += word.size();
  return {at, word.size()};
}

// Puts the words [begin, end) at the front of their lists, in order, as definitions one at a
// time would put them. A longer word put in front of one that is not shorter leaves its list
// unsorted.
void Tokenizer::fileWords(std::size_t begin, std::size_t end) {
  std::uint32_t* const links = links_.reserveMore(end - links_.size()) - links_.size();
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t length = refs_[i].length;
    const std::size_t list = listOf(refs_[i].head, length);
    const std::uint32_t first = index_[list];
    if (length > 1 && first != kNoRef && refs_[first].length >= length) sortedLists_ = false;
    links[i] = first;
    index_[list] = static_cast<std::uint32_t>(i);
  }
  links_.setSize(end);
}

void Tokenizer::defineWords(TokenKey key, const std::string_view* words, std::size_t count,
                            bool copy) {
  if (key < 1) return;
  const std::size_t begin = refs_.size();
  tokenRef* const refs = refs_.reserveMore(count) - begin;
  std::size_t next = begin;
  for (std::size_t i = 0; i < count; ++i) {
    if (words[i].empty() || words[i].size() > kMaxWordSize) continue;
    refs[next++] = makeTokenRef(key, copy ? storeWord(words[i]) : words[i]);
  }
  refs_.setSize(next);
  fileWords(begin, next);
  *groups_.reserveMore(1) =
      WordRange{key, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(next)};
  groups_.setSize(groups_.size() + 1);
}

Tokenizer& Tokenizer::DefineStaticTokens(TokenKey key, std::span<const std::string_view> tokens) {
  defineWords(key, tokens.data(), tokens.size(), false);
  return *this;
}

void Tokenizer::appendStaticVocabulary(const tokenRef* words, const FilingStep* filing,
                                       std::size_t wordCount, const WordRange* groups,
                                       std::size_t groupCount) {
  const auto base = static_cast<std::uint32_t>(refs_.size());
  if (base == 0) {
    refs_.borrow(words, wordCount);  // copied only if more words are defined later
  } else {
    std::memcpy(refs_.reserveMore(wordCount), words, wordCount * sizeof(tokenRef));
    refs_.setSize(base + wordCount);
  }
  // Each word goes to the front of its list, in the order worked out with the records, which
  // leaves the lists sorted if they were empty before; words defined earlier may stand in the
  // way of that order. The usual case, a vocabulary defined first, has a loop of its own
  // without the offset.
  std::uint32_t* const links = links_.reserveMore(wordCount);
  std::uint32_t* const index = index_.data();
  if (base == 0) {
#pragma GCC unroll 4
    for (std::size_t k = 0; k < wordCount; ++k) {
      const FilingStep step = filing[k];
      links[step.word] = index[step.list];
      index[step.list] = step.word;
    }
  } else {
    sortedLists_ = false;
    for (std::size_t k = 0; k < wordCount; ++k) {
      const FilingStep step = filing[k];
      links[step.word] = index[step.list];
      index[step.list] = base + step.word;
    }
  }
  links_.setSize(base + wordCount);
  // The groups too are referred to while they are the only ones (then base is 0 as well).
  if (groups_.size() == 0) {
    groups_.borrow(groups, groupCount);
    return;
  }
  const std::size_t before = groups_.size();
  WordRange* const ranges = groups_.reserveMore(groupCount);
  for (std::size_t i = 0; i < groupCount; ++i) {
    ranges[i] = WordRange{groups[i].key, groups[i].begin + base, groups[i].end + base};
  }
  groups_.setSize(before + groupCount);
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::initializer_list<std::string_view> tokens) {
  defineWords(key, tokens.begin(), tokens.size(), true);
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::span<const std::string_view> tokens) {
  defineWords(key, tokens.data(), tokens.size(), true);
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, const std::vector<std::string>& tokens) {
  std::vector<std::string_view> views(tokens.begin(), tokens.end());
  defineWords(key, views.data(), views.size(), true);
  return *this;
}

std::span<const tokenRef> Tokenizer::TokensOf(TokenKey key) const noexcept {
  for (std::size_t i = groups_.size(); i-- > 0;) {
    const WordRange& words = groups_[i];
    if (words.key == key) return {refs_.data() + words.begin, words.end - words.begin};
  }
  return {};
}

StringSettings& Tokenizer::DefineStringToken(TokenKey key, std::string_view startToken,
                                             std::string_view endToken) {
  // Made with the members' own initialisers, then given its key and tokens: an aggregate
  // initialisation would first clear the whole record, which costs more than the rest.
  StringSettings* defined = nullptr;
  if (inlineSettingsUsed_ < kInlineSettings) {
    void* const room = inlineSettings_ + inlineSettingsUsed_ * sizeof(StringSettings);
    defined = new (room) StringSettings;
    ++inlineSettingsUsed_;
  } else {
    moreSettings_.push_back(std::make_unique_for_overwrite<StringSettings>());
    defined = moreSettings_.back().get();
  }
  defined->Key = key;
  defined->StartToken = std::string(startToken);
  defined->EndToken = std::string(endToken);
  if (!startToken.empty()) quotes_.push_back(defined);
  return *defined;
}

void Tokenizer::freeToken(Token* token) noexcept {
  token->next = nullptr;
  pool_.giveChain(internal::TokenPool::Chain{token, token, 1});
}

Stream Tokenizer::ParseString(std::string_view str) {
  internal::parsing scan(*this, str);
  scan.parse();
  const std::int64_t count = scan.count();
  const std::string_view tail = scan.tail();
  const std::int64_t parsed = scan.parsed();
  Token* const last = scan.last();
  return Stream(this, scan.releaseHead(), last, count, tail, parsed);
}

Stream Tokenizer::ParseBytes(std::span<const std::byte> str) {
  return ParseString(std::string_view(reinterpret_cast<const char*>(str.data()), str.size()));
}

}  // namespace pipette::tokenizer
