// string_settings.hpp: the definition of one kind of quoted string.
//
// A Tokenizer knows any number of quoted-string kinds (Tokenizer::DefineStringToken). Each kind
// has a start token, an end token, an optional escape byte that keeps the next byte from ending
// the string, an optional table that gives escape pairs their meaning, and optional injects:
// defined words that interrupt the string and have the scanner scan ordinary tokens inside it
// until a closing word, as in "total: ${count} items".
//
// Strings of every kind scan as TokenString tokens (TokenStringFragment for the pieces around an
// inject); the `Key` is stored with the kind only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pipette/tokenizer/export.hpp"
#include "pipette/tokenizer/token.hpp"

namespace pipette::tokenizer {

// The byte `\`, for use as an escape byte.
inline constexpr char BackSlash = '\\';

// One inject: the words defined (Tokenizer::DefineTokens) under StartKey open it, and the scan
// inside it ends after a token defined under EndKey.
struct PIPETTE_API QuoteInjectSettings {
  TokenKey StartKey = 0;
  TokenKey EndKey = 0;
};

// The meaning of escape pairs: an escape byte followed by a key of the map reads as the mapped
// byte.
using SpecSymbolMap = std::map<char, char>;

struct PIPETTE_API StringSettings {
  TokenKey Key = 0;
  std::string StartToken;     // opens a string; a kind with an empty start token is never used
  std::string EndToken;       // closes it; a string without it runs to the end of the input
  char EscapeSymbol = 0;      // 0: the kind has no escape byte
  SpecSymbolMap SpecSymbols;  // empty for a new kind; filled by the caller
  std::vector<QuoteInjectSettings> Injects;  // tried in order; empty for a new kind

  // Sets EscapeSymbol and returns this kind, for chaining.
  StringSettings& SetEscapeSymbol(char symbol) noexcept {
    EscapeSymbol = symbol;
    return *this;
  }
};

// A shared, constant table of the usual escapes: n -> LF, r -> CR, t -> TAB, \ -> \.
// Install it with `settings.SpecSymbols = DefaultStringEscapes();`.
[[nodiscard]] PIPETTE_API const SpecSymbolMap& DefaultStringEscapes();

}  // namespace pipette::tokenizer
