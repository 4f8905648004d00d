#include "pipette/tokenizer/tokenizer.hpp"

#include <algorithm>
#include <cstring>

#include "pipette/tokenizer/parser.hpp"

namespace pipette::tokenizer {
namespace {

// Room for the words of a typical vocabulary in one block; a larger word gets a block of its own.
constexpr std::size_t kWordBlock = 2048;
constexpr std::size_t kReservedWords = 128;
constexpr std::size_t kReservedKeys = 64;

}  // namespace

Tokenizer::Tokenizer() : wSpaces_(defaultWhiteSpaces) {
  index_.fill(kNoRef);
  refs_.reserve(kReservedWords);
  refNext_.reserve(kReservedWords);
  tokens_.reserve(kReservedKeys);
  for (const char c : wSpaces_) isSpace_[static_cast<unsigned char>(c)] = true;
}

Tokenizer::~Tokenizer() = default;

std::unique_ptr<Tokenizer> Tokenizer::New() { return std::unique_ptr<Tokenizer>(new Tokenizer()); }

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

// Files word `ref` in the list of its first byte, after every word at least as long: the list
// stays ordered by decreasing length, and equal lengths keep the order of definition.
void Tokenizer::indexWord(std::uint32_t ref) {
  const std::size_t size = refs_[ref].Token.size();
  std::uint32_t* link = &index_[static_cast<unsigned char>(refs_[ref].Token[0])];
  while (*link != kNoRef && refs_[*link].Token.size() >= size) link = &refNext_[*link];
  refNext_[ref] = *link;
  *link = ref;
}

void Tokenizer::defineWords(TokenKey key, const std::string_view* words, std::size_t count) {
  if (key < 1) return;
  const auto begin = static_cast<std::uint32_t>(refs_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (words[i].empty()) continue;
    refs_.push_back(tokenRef{key, storeWord(words[i])});
    refNext_.push_back(kNoRef);
    indexWord(static_cast<std::uint32_t>(refs_.size() - 1));
  }
  tokens_.push_back(KeyWords{key, begin, static_cast<std::uint32_t>(refs_.size())});
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::initializer_list<std::string_view> tokens) {
  defineWords(key, tokens.begin(), tokens.size());
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::span<const std::string_view> tokens) {
  defineWords(key, tokens.data(), tokens.size());
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, const std::vector<std::string>& tokens) {
  std::vector<std::string_view> views(tokens.begin(), tokens.end());
  defineWords(key, views.data(), views.size());
  return *this;
}

std::span<const tokenRef> Tokenizer::TokensOf(TokenKey key) const noexcept {
  for (auto it = tokens_.rbegin(); it != tokens_.rend(); ++it) {
    if (it->key == key) return {refs_.data() + it->begin, it->end - it->begin};
  }
  return {};
}

StringSettings& Tokenizer::DefineStringToken(TokenKey key, std::string_view startToken,
                                             std::string_view endToken) {
  auto settings = std::make_unique<StringSettings>();
  settings->Key = key;
  settings->StartToken = startToken;
  settings->EndToken = endToken;
  StringSettings& defined = *settings;
  settings_.push_back(std::move(settings));
  if (!startToken.empty()) quotes_.push_back(&defined);
  return defined;
}

void Tokenizer::freeToken(Token* token) noexcept {
  token->next = nullptr;
  pool_.giveChain(token);
}

Stream Tokenizer::ParseString(std::string_view str) {
  parsing scan(*this, str);
  scan.parse();
  const std::int64_t count = scan.count();
  const std::string_view tail = scan.tail();
  const std::int64_t parsed = scan.parsed();
  return Stream(this, scan.releaseHead(), count, tail, parsed);
}

Stream Tokenizer::ParseBytes(std::span<const std::byte> str) {
  return ParseString(std::string_view(reinterpret_cast<const char*>(str.data()), str.size()));
}

}  // namespace pipette::tokenizer
