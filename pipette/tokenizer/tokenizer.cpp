/*
 * Puts the public Tokenizer interface on top of internal::Configuration, the object that New
 * really makes. Each member gets back to that object through Configuration::of and changes or
 * reads its flags, words or string kinds. A scan reads the same object, so definitions have to be
 * complete before ParseString runs. The resulting chain goes into a Stream along with a pointer to
 * the configuration's pool, which ties the Stream to the Tokenizer's lifetime.
 */
#include "pipette/tokenizer/tokenizer.hpp"

#include <memory>
#include <utility>

#include "pipette/tokenizer/internal/configuration.hpp"
#include "pipette/tokenizer/internal/parser.hpp"
#include "pipette/tokenizer/internal/spare_block.hpp"
#include "pipette/tokenizer/internal/static_vocabulary.hpp"

namespace pipette::tokenizer {

using internal::Configuration;

namespace internal {

Configuration::Configuration() noexcept = default;
Configuration::~Configuration() = default;

// Only a request of exactly this class's size may reuse the spare block; without a spare, or for
// another size, the global heap serves it.
void* Configuration::operator new(std::size_t size) {
  if (size == sizeof(Configuration)) {
    if (void* block = takeSpareBlock()) return block;
  }
  return ::operator new(size);
}

// Tokenizer's virtual destructor brings a delete through the base pointer here with the full
// object's size. A true result from keepSpareBlock means the block has been kept, so it must not
// be freed as well.
void Configuration::operator delete(void* block, std::size_t size) noexcept {
  if (size == sizeof(Configuration) && keepSpareBlock(block)) return;
  ::operator delete(block);
}

StringSettings& Configuration::defineStringKind(TokenKey key, std::string_view startToken,
                                                std::string_view endToken) {
  // The first kind lives inside the configuration and later ones in blocks of their own: three
  // calls fill firstKind_, moreKinds_[0] and moreKinds_[1]. Growth of moreKinds_ moves only
  // pointers, so references returned earlier stay valid.
  StringSettings* kind = &firstKind_;
  if (firstKindDefined_) {
    moreKinds_.push_back(std::make_unique<StringSettings>());
    kind = moreKinds_.back().get();
  }
  // A kind with an empty start token still takes a slot, but stays out of the list that Quotes()
  // returns.
  if (!startToken.empty()) quotes.push_back(kind);
  firstKindDefined_ = true;
  kind->Key = key;
  // Move-assigned: cheaper than assigning from a view, which takes the general path.
  kind->StartToken = std::string(startToken);
  kind->EndToken = std::string(endToken);
  return *kind;
}

void defineStaticVocabulary(Tokenizer& t, const StaticVocabularyView& vocabulary) {
  Configuration::of(t).words.defineStatic(vocabulary);
}

}  // namespace internal

std::unique_ptr<Tokenizer> Tokenizer::New() {
  return std::unique_ptr<Tokenizer>(new Configuration());
}

Tokenizer& Tokenizer::AllowKeywordUnderscore() noexcept {
  // Bits are only ever added: StopOnUnknown (1) followed by AllowNumberUnderscore (4) gives 5, and
  // repeating a call changes nothing.
  Configuration::of(*this).flags |= fAllowKeywordUnderscore;
  return *this;
}

Tokenizer& Tokenizer::AllowNumbersInKeyword() noexcept {
  Configuration::of(*this).flags |= fAllowNumberInKeyword;
  return *this;
}

Tokenizer& Tokenizer::AllowNumberUnderscore() noexcept {
  Configuration::of(*this).flags |= fAllowNumberUnderscore;
  return *this;
}

Tokenizer& Tokenizer::StopOnUnknown() noexcept {
  Configuration::of(*this).flags |= fStopOnUnknown;
  return *this;
}

std::uint16_t Tokenizer::Flags() const noexcept {
  return Configuration::of(*this).flags;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::initializer_list<std::string_view> tokens) {
  Configuration::of(*this).words.define(key, tokens.begin(), tokens.size(), true);
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, std::span<const std::string_view> tokens) {
  Configuration::of(*this).words.define(key, tokens.data(), tokens.size(), true);
  return *this;
}

Tokenizer& Tokenizer::DefineTokens(TokenKey key, const std::vector<std::string>& tokens) {
  // The views need to last only for this call, because the final `true` makes define copy the
  // bytes.
  const std::vector<std::string_view> views(tokens.begin(), tokens.end());
  Configuration::of(*this).words.define(key, views.data(), views.size(), true);
  return *this;
}

Tokenizer& Tokenizer::DefineStaticTokens(TokenKey key, std::span<const std::string_view> tokens) {
  Configuration::of(*this).words.define(key, tokens.data(), tokens.size(), false);
  return *this;
}

StringSettings& Tokenizer::DefineStringToken(TokenKey key, std::string_view startToken,
                                             std::string_view endToken) {
  return Configuration::of(*this).defineStringKind(key, startToken, endToken);
}

std::span<const tokenRef> Tokenizer::TokensOf(TokenKey key) const noexcept {
  return Configuration::of(*this).words.wordsOf(key);
}

std::span<const StringSettings* const> Tokenizer::Quotes() const noexcept {
  const auto& quotes = Configuration::of(*this).quotes;
  return {quotes.data(), quotes.size()};
}

Stream Tokenizer::ParseString(std::string_view str) {
  Configuration& configuration = Configuration::of(*this);
  internal::parsing scan(configuration, str);
  scan.parse();
  const internal::ScannedChain chain = scan.release();
  return Stream(&configuration.pool, chain.head, chain.last, chain.count, chain.tail, chain.parsed);
}

Stream Tokenizer::ParseBytes(std::span<const std::byte> str) {
  return ParseString(std::string_view(reinterpret_cast<const char*>(str.data()), str.size()));
}

}  // namespace pipette::tokenizer
