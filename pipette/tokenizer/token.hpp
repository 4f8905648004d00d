// token.hpp: the token record that a scan produces, its reserved kinds and its readings.
//
// A Token is one piece of scanned text: a key saying what kind of token it is, and views of the
// scanned bytes. Tokens live in the token pool of the Tokenizer that scanned them and belong to
// a Stream until it is closed (see stream.hpp). Token values and indents refer to the scanned
// input and to the Tokenizer's definitions, never to copies, so both must outlive every read.
//
// Example:
//   auto t = pipette::tokenizer::Tokenizer::New();
//   auto s = t->ParseString("12 ab");
//   EXPECT_EQ(s.Current()->ValueInt(), 12);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pipette/tokenizer/export.hpp"

namespace pipette::tokenizer {

// The key of a kind of token. Keys above 0 belong to the user of the lexer, who defines words
// under them (Tokenizer::DefineTokens); 0 and the negative keys are reserved for the kinds the
// scanner makes itself.
using TokenKey = std::int64_t;

inline constexpr TokenKey TokenUndef = 0;            // the sentinel undefToken; no scanned token
inline constexpr TokenKey TokenKeyword = -1;         // a run of letters, e.g. abc
inline constexpr TokenKey TokenInteger = -2;         // digits, e.g. 42
inline constexpr TokenKey TokenFloat = -3;           // e.g. 1.5, 1., 2e10, 2.5e-3
inline constexpr TokenKey TokenString = -4;          // a quoted string, quotes included
inline constexpr TokenKey TokenStringFragment = -5;  // a piece of a string that an inject cuts
inline constexpr TokenKey TokenUnknown = -6;         // one byte that no rule recognised

struct StringSettings;

// The text of a token with its quotes removed and its escapes resolved (Token::ValueUnescaped).
// It is a view of the token's own bytes when nothing needed resolving, and owns the resolved
// bytes otherwise; either way `view()` is valid for as long as this object and the token's input
// live. Copying and moving keep the view correct.
class PIPETTE_API UnescapedValue {
 public:
  UnescapedValue() = default;
  explicit UnescapedValue(std::string_view view) noexcept : view_(view) {}
  explicit UnescapedValue(std::string owned) : owned_(std::move(owned)), isOwned_(true) {}

  [[nodiscard]] std::string_view view() const noexcept {
    return isOwned_ ? std::string_view(owned_) : view_;
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: a view of text
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] bool empty() const noexcept { return view().empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return view().size(); }

 private:
  std::string_view view_;
  std::string owned_;
  bool isOwned_ = false;
};

// One scanned token. The fields are filled by the scanner; a token handed out by a Stream is
// read-only to its user. A token back in its pool keeps whatever its last use left; the scanner
// sets every field of a token before it hands it out.
struct PIPETTE_API Token {
  std::int64_t id = 0;                     // place in the chain: 0, 1, 2, ... in emission order
  TokenKey key = TokenUndef;               // the kind of token, or the key of the defined word
  std::string_view value;                  // the token's bytes; a string's include its quotes
  std::int64_t line = 0;                   // line of the first byte, counted from 1
  std::int64_t offset = 0;                 // byte offset of the first byte, counted from 0
  std::string_view indent;                 // the whitespace between the previous token and this one
  const StringSettings* string = nullptr;  // the kind of a string or fragment; null otherwise
  // A quoted string, or the last fragment of one that injects cut: whether the scan found its end
  // token (an unterminated one runs to the end of the input, or to a zero byte). True for every
  // other token.
  bool terminated = true;
  Token* prev = nullptr;  // neighbours in the chain; null at the ends
  Token* next = nullptr;

  // The value as a signed 64-bit integer:
  //   TokenInteger: the digits in decimal; above 9223372036854775807 gives that maximum; a value
  //                 that is not a plain run of digits (an underscore in it) gives 0.
  //   TokenFloat:   ValueFloat() truncated toward zero (3.99 gives 3); outside the signed 64-bit
  //                 range (infinity included) gives -9223372036854775808.
  //   any other key gives 0.
  [[nodiscard]] std::int64_t ValueInt() const noexcept;

  // The value as a double:
  //   TokenFloat:   the nearest double (ties to even); beyond the largest finite double gives
  //                 +infinity; a value holding an underscore gives 0.
  //   TokenInteger: ValueInt() converted to the nearest double.
  //   any other key gives 0.
  [[nodiscard]] double ValueFloat() const noexcept;

  // The token's bytes as scanned, without a copy: a string's quotes and escapes included, a
  // defined token's word.
  [[nodiscard]] std::string_view ValueString() const noexcept { return value; }

  // The text of a string token without its start and end tokens and with its escapes resolved;
  // the value unchanged for every token that is not a string or a fragment. An escape pair
  // whose second byte is in the kind's SpecSymbols becomes the mapped byte; any other pair reads
  // as its second byte alone (\" reads as ", \\ as \, \q as q). An escape byte that is the last
  // byte of the text is kept. Makes no copy when there is nothing to resolve.
  [[nodiscard]] UnescapedValue ValueUnescaped() const;

  // The same bytes as ValueUnescaped(), as an owned string.
  [[nodiscard]] std::string ValueUnescapedString() const;

  // True when the token's key equals `k` or any of `more`. Only keys are compared.
  template <class... Keys>
  [[nodiscard]] bool Is(TokenKey k, Keys... more) const noexcept {
    return key == k || ((key == static_cast<TokenKey>(more)) || ...);
  }

  // A debug text of eight lines: "{", then TAB-indented "Id: ", "Key: ", "Value: ",
  // "Position: ", "Indent: N bytes" and "Line: " lines, then "}" without a final line feed.
  [[nodiscard]] std::string String() const;
};

// The one shared sentinel on which a stream rests when it has no current token: id -1, key
// TokenUndef, every other field empty. It is never part of a chain and never changes.
inline constexpr Token undefToken = [] {
  Token sentinel;
  sentinel.id = -1;
  return sentinel;
}();

}  // namespace pipette::tokenizer
