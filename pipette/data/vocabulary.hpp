// vocabulary.hpp: the command words of the pipe language and the lexer configuration that scans
// them.
//
// Every pipe text is scanned with the configuration that initTokenizer builds: the two structural
// symbols `|` (ends a command) and `:` (separates a command word from its arguments), every
// command word with its synonyms under one numeric key, and double-quoted arguments with the
// backslash as escape byte. The evaluator and the command handlers recognise a command only by the
// key of its first token, never by its text. Words are matched exactly, case included, longest
// first: `strtolower` is one word although `str` is one too, and `tolowercase` scans as `tolower`
// followed by the keyword `case`.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "pipette/tokenizer/export.hpp"
#include "pipette/tokenizer/token.hpp"
#include "pipette/tokenizer/tokenizer.hpp"

namespace pipette::data {

using tokenizer::TokenKey;

inline constexpr TokenKey PipeSymbol = 1;                // |
inline constexpr TokenKey PipeCmdDelimiter = 2;          // :
inline constexpr TokenKey PipeQuote = 3;                 // "..." (scans as TokenString)
inline constexpr TokenKey PipeReflectionIsNil = 4;       // isnull isnil
inline constexpr TokenKey PipeCmdStatic = 5;             // static
inline constexpr TokenKey PipeCmdIndex = 6;              // index dataset
inline constexpr TokenKey PipeCmdToUpper = 7;            // toupper upper strtoupper
inline constexpr TokenKey PipeCmdToLower = 8;            // tolower lower strtolower
inline constexpr TokenKey PipeCmdEmpty = 9;              // empty
inline constexpr TokenKey PipeCmdEquals = 10;            // eq equals equal ?
inline constexpr TokenKey PipeCmdTrim = 11;              // trim
inline constexpr TokenKey PipeCmdRawUrlEncode = 12;      // rawurlencode rawurlencoded
inline constexpr TokenKey PipeCmdNot = 13;               // not !
inline constexpr TokenKey PipeCmdToInteger = 14;         // tointeger int toint
inline constexpr TokenKey PipeCmdToString = 15;          // tostring str
inline constexpr TokenKey PipeCmdToFloat = 16;           // tofloat float
inline constexpr TokenKey PipeCmdToBoolean = 17;         // toboolean tobool bool
inline constexpr TokenKey PipeCmdToNumber = 18;          // tonumber number
inline constexpr TokenKey PipeCmdToJSON = 19;            // tojson json encodejson jsonencode
inline constexpr TokenKey PipeCmdFromJSON = 20;          // fromjson decodejson jsondecode
inline constexpr TokenKey PipeCmdUCFirst = 21;           // ucfirst
inline constexpr TokenKey PipeCmdUCWords = 22;           // ucwords
inline constexpr TokenKey PipeCmdLength = 23;            // length len
inline constexpr TokenKey PipeCmdBase64Encode = 24;      // base64encode base64_encode base64
inline constexpr TokenKey PipeCmdBase64Decode = 25;      // base64decode base64_decode
inline constexpr TokenKey PipeCmdHTMLSpecialChars = 26;  // htmlspecialchars html_special_chars
inline constexpr TokenKey PipeCmdHTMLEntityEncode = 27;  // htmlentities html_entity_encode
inline constexpr TokenKey PipeCmdHTMLEntityDecode = 28;  // html_entity_decode
inline constexpr TokenKey PipeCmdPlaintext = 29;         // plaintext text plain strip_tags
inline constexpr TokenKey PipeCmdMD5 = 30;               // md5
inline constexpr TokenKey PipeCmdSHA1 = 31;              // sha1
inline constexpr TokenKey PipeCmdSHA256 = 32;            // sha256
inline constexpr TokenKey PipeCmdSplit = 33;             // split
inline constexpr TokenKey PipeCmdReplace = 34;           // replace
inline constexpr TokenKey PipeCmdJoin = 35;              // join (served by no kind)
inline constexpr TokenKey PipeCmdNop = 36;               // nop
inline constexpr TokenKey PipeCmdStringPad = 37;         // strpad stringpad
inline constexpr TokenKey PipeCmdStringRepeat = 38;      // strrepeat stringrepeat
inline constexpr TokenKey PipeCmdReverse = 39;           // reverse strrev
inline constexpr TokenKey PipeCmdSubstring = 40;         // substr substring
inline constexpr TokenKey PipeCmdWordwrap = 41;          // wordwrap
inline constexpr TokenKey PipeCmdPrefix = 42;            // prefix
inline constexpr TokenKey PipeCmdSuffix = 43;            // suffix
inline constexpr TokenKey PipeCmdUrlEncode = 44;         // urlencoded urlencode url_encode
inline constexpr TokenKey PipeCmdUrlDecode = 45;         // urldecoded url_decode
inline constexpr TokenKey PipeCmdChar = 46;              // char chr
inline constexpr TokenKey PipeCmdFloor = 47;             // floor rounddown
inline constexpr TokenKey PipeCmdCeil = 48;              // ceil roundup
inline constexpr TokenKey PipeCmdRound = 49;             // round
inline constexpr TokenKey PipeCmdAdd = 50;               // add +
inline constexpr TokenKey PipeCmdSubtract = 51;          // subtract sub -
inline constexpr TokenKey PipeCmdMultiply = 52;          // multiply mul *
inline constexpr TokenKey PipeCmdDivide = 53;            // divide div /
inline constexpr TokenKey PipeCmdModulo = 54;            // modulo mod %

// One group of command words: the key they scan as, the key's constant name, its words in
// definition order (a few groups name one word twice; the repeat changes nothing), and who acts
// on it: "evaluator", or the kinds of current value whose handler serves it.
struct PIPETTE_API CommandGroup {
  TokenKey key;
  std::string_view name;
  std::span<const std::string_view> words;
  std::string_view servedBy;
};

// The word groups in the order initTokenizer defines them, one for each key but PipeQuote.
[[nodiscard]] PIPETTE_API std::span<const CommandGroup> commandGroups() noexcept;

// A new lexer configuration for pipe texts: keyword underscores and digits in keywords allowed,
// the word groups of commandGroups() in order, then the quoted-string kind (PipeQuote: `"` at
// both ends, `\` as escape byte, no special symbols, no injects). Cannot fail (short of memory).
[[nodiscard]] PIPETTE_API std::unique_ptr<tokenizer::Tokenizer> initTokenizer();

}  // namespace pipette::data
