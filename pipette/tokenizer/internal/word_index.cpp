#include "pipette/tokenizer/internal/word_index.hpp"

#include <algorithm>
#include <cstring>

namespace pipette::tokenizer::internal {
namespace {

// Room for the copied words of a typical vocabulary in one block; a larger word gets a block of
// its own.
constexpr std::size_t kWordBlock = 2048;

}  // namespace

std::string_view WordIndex::storeWord(std::string_view word) {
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
void WordIndex::fileWords(std::size_t begin, std::size_t end) {
  if (begin == end) return;
  if (listed_ != ownListed_.data()) {
    std::copy_n(listed_, kWordLists, ownListed_.data());
    listed_ = ownListed_.data();
  }
  std::uint32_t* const listed = ownListed_.data();
  std::uint32_t* const next = next_.reserveMore(end - next_.size()) - next_.size();
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t length = refs_[i].length;
    const std::size_t list = listOf(refs_[i].head, length);
    const std::uint32_t first = listed[list];
    if (length > 1 && first != kNoRef && refs_[first].length >= length) sorted_ = false;
    next[i] = first;
    listed[list] = static_cast<std::uint32_t>(i);
  }
  next_.setSize(end);
}

void WordIndex::addGroup(TokenKey key, std::size_t begin, std::size_t end) {
  *groups_.reserveMore(1) =
      WordRange{key, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)};
  groups_.setSize(groups_.size() + 1);
}

void WordIndex::define(TokenKey key, const std::string_view* words, std::size_t count, bool copy) {
  if (key < 1) return;
  const std::size_t begin = refs_.size();
  tokenRef* const refs = refs_.reserveMore(count) - begin;
  std::size_t end = begin;
  for (std::size_t i = 0; i < count; ++i) {
    if (words[i].empty() || words[i].size() > kMaxWordSize) continue;
    refs[end++] = makeTokenRef(key, copy ? storeWord(words[i]) : words[i]);
  }
  refs_.setSize(end);
  fileWords(begin, end);
  addGroup(key, begin, end);
}

void WordIndex::defineStatic(const StaticVocabularyView& vocabulary) {
  if (vocabulary.layout != kWordLayout) {
    // Laid out by other rules than this library's: its records are still good for their keys
    // and bytes, so its groups are defined as they stand.
    std::vector<std::string_view> words;
    for (std::size_t g = 0; g < vocabulary.groupCount; ++g) {
      const WordRange& group = vocabulary.groups[g];
      words.clear();
      for (std::uint32_t i = group.begin; i < group.end; ++i) {
        words.push_back(vocabulary.words[i].Token());
      }
      define(group.key, words.data(), words.size(), false);
    }
    return;
  }
  const std::size_t base = refs_.size();
  if (base == 0) {
    // Nothing is filed yet: the vocabulary's records and lists are the index's as they stand.
    refs_.borrow(vocabulary.words, vocabulary.wordCount);
    next_.borrow(vocabulary.next, vocabulary.wordCount);
    listed_ = vocabulary.listed;
  } else {
    std::copy_n(vocabulary.words, vocabulary.wordCount, refs_.reserveMore(vocabulary.wordCount));
    refs_.setSize(base + vocabulary.wordCount);
    fileWords(base, base + vocabulary.wordCount);
  }
  // The groups too are referred to while they are the only ones (then base is 0 as well).
  if (groups_.size() == 0) {
    groups_.borrow(vocabulary.groups, vocabulary.groupCount);
    return;
  }
  const std::size_t before = groups_.size();
  WordRange* const ranges = groups_.reserveMore(vocabulary.groupCount);
  for (std::size_t i = 0; i < vocabulary.groupCount; ++i) {
    const WordRange& group = vocabulary.groups[i];
    ranges[i] = WordRange{group.key, static_cast<std::uint32_t>(group.begin + base),
                          static_cast<std::uint32_t>(group.end + base)};
  }
  groups_.setSize(before + vocabulary.groupCount);
}

std::span<const tokenRef> WordIndex::wordsOf(TokenKey key) const noexcept {
  for (std::size_t i = groups_.size(); i-- > 0;) {
    const WordRange& group = groups_[i];
    if (group.key == key) return {refs_.data() + group.begin, group.end - group.begin};
  }
  return {};
}

}  // namespace pipette::tokenizer::internal
