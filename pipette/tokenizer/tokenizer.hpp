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

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/tokenizer/export.hpp"
#include "pipette/tokenizer/stream.hpp"
#include "pipette/tokenizer/string_settings.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer {

namespace internal {
class Configuration;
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

// The longest word a Tokenizer defines; a longer one is skipped.
inline constexpr std::size_t kMaxWordSize = UINT32_MAX;

// One defined word: the key it scans as, and its bytes (owned by the Tokenizer, or the caller's
// for DefineStaticTokens). `head` is the scanner's packed form of the first bytes, set by the
// Tokenizer.
struct PIPETTE_API tokenRef {
  TokenKey Key;
  const char* bytes;
  std::uint64_t head;
  std::uint32_t length;

  [[nodiscard]] std::string_view Token() const noexcept { return {bytes, length}; }
};

class PIPETTE_API Tokenizer {
 public:
  // A new configuration: no flags, no words, no string kinds, whitespace defaultWhiteSpaces, an
  // empty token pool.
  //
  // A configuration is typically made and dropped once per evaluation, so each thread keeps the
  // memory of the last one it dropped (one block of some 5 KB, never its contents) for the next
  // one it makes. A thread's block is freed when the thread ends, the main thread's when the
  // process does. Making and dropping configurations is safe at any time, in destructors that run
  // at thread or process exit included.
  [[nodiscard]] static std::unique_ptr<Tokenizer> New();

  Tokenizer(const Tokenizer&) = delete;  // tokens refer to the definitions
  Tokenizer& operator=(const Tokenizer&) = delete;
  Tokenizer(Tokenizer&&) = delete;
  Tokenizer& operator=(Tokenizer&&) = delete;
  // Virtual because New makes an object of the library's own type, with the state behind this
  // interface; no other type derives from Tokenizer.
  virtual ~Tokenizer() = default;

  // Each flag call sets one option bit and returns this configuration, for chaining.
  Tokenizer& AllowKeywordUnderscore() noexcept;  // fAllowKeywordUnderscore
  Tokenizer& AllowNumbersInKeyword() noexcept;   // fAllowNumberInKeyword
  Tokenizer& AllowNumberUnderscore() noexcept;   // fAllowNumberUnderscore
  Tokenizer& StopOnUnknown() noexcept;           // fStopOnUnknown
  [[nodiscard]] std::uint16_t Flags() const noexcept;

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

  // The words defined under `key` by the latest DefineTokens or DefineStaticTokens call for it,
  // in definition order; empty when there was none. The span is valid until the next call that
  // defines words on this configuration (which may move the records), and as long as the
  // configuration.
  [[nodiscard]] std::span<const tokenRef> TokensOf(TokenKey key) const noexcept;

  // The string kinds in the order of definition (those with a non-empty start token), valid
  // until the next DefineStringToken. To change a kind, use the reference DefineStringToken
  // returned, before the first scan.
  [[nodiscard]] std::span<const StringSettings* const> Quotes() const noexcept;

  // The bytes that count as whitespace.
  [[nodiscard]] std::string_view WhiteSpaces() const noexcept { return defaultWhiteSpaces; }

 private:
  friend class internal::Configuration;  // the one type New makes
  Tokenizer() = default;
};

}  // namespace pipette::tokenizer
