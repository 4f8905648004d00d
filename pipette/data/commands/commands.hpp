// commands.hpp: the functions that carry out the built-in commands, by family.
//
// Internal to pipette, not part of the public interface. The command table (vocabulary.cpp)
// names one of these for each command key and kind of current value that serves it; each family
// lives in the file named after it. Arguments follow one convention throughout: texts are read
// unescaped (Token::ValueUnescaped), numbers with Token::ValueInt (ValueFloat for the float
// commands), and arguments a command does not read are ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "pipette/data/internal/command.hpp"

namespace pipette::data {

// string_case.cpp: toupper, tolower, ucfirst, ucwords, reverse.
[[nodiscard]] Result stringToUpper(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringToLower(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringUpperFirst(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringUpperWords(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringReverse(TokenList tokens, std::string_view value);

// string_affix.cpp: trim, prefix, suffix.
[[nodiscard]] Result stringTrim(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringPrefix(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringSuffix(TokenList tokens, std::string_view value);

// string_value.cpp: length, empty, equals, nop and tostring.
[[nodiscard]] Result stringLength(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringEmpty(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringEquals(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringUnchanged(TokenList tokens, std::string_view value);

// string_layout.cpp: split, replace, strpad, strrepeat, substr, wordwrap.
[[nodiscard]] Result stringSplit(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringReplace(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringPad(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringRepeat(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringSubstring(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringWordWrap(TokenList tokens, std::string_view value);

// string_convert.cpp: tointeger, tofloat and tonumber, tobool.
[[nodiscard]] Result stringToInteger(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringToFloat(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringToBoolean(TokenList tokens, std::string_view value);

// string_json.cpp: tojson, fromjson.
[[nodiscard]] Result stringToJSON(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringFromJSON(TokenList tokens, std::string_view value);

// string_encoding.cpp: urlencode, rawurlencode, urldecode, base64encode, base64decode,
// htmlspecialchars, htmlentities and html_entity_decode (both unescape), plaintext.
[[nodiscard]] Result stringUrlEncode(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringRawUrlEncode(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringUrlDecode(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringBase64Encode(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringBase64Decode(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringHTMLSpecialChars(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringHTMLUnescape(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringPlaintext(TokenList tokens, std::string_view value);

// string_digest.cpp: md5, sha1, sha256.
[[nodiscard]] Result stringMD5(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringSHA1(TokenList tokens, std::string_view value);
[[nodiscard]] Result stringSHA256(TokenList tokens, std::string_view value);

// integer.cpp: equals, the conversions, char and the arithmetic.
[[nodiscard]] Result integerEquals(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerToInteger(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerToString(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerToFloat(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerToBoolean(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerChar(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerAdd(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerSubtract(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerMultiply(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerDivide(TokenList tokens, std::int64_t value);
[[nodiscard]] Result integerModulo(TokenList tokens, std::int64_t value);

// float.cpp: round, equals, the conversions, floor, ceil and the arithmetic.
[[nodiscard]] Result floatRound(TokenList tokens, double value);
[[nodiscard]] Result floatEquals(TokenList tokens, double value);
[[nodiscard]] Result floatToInteger(TokenList tokens, double value);
[[nodiscard]] Result floatToString(TokenList tokens, double value);
[[nodiscard]] Result floatToFloat(TokenList tokens, double value);
[[nodiscard]] Result floatToBoolean(TokenList tokens, double value);
[[nodiscard]] Result floatToJSON(TokenList tokens, double value);
[[nodiscard]] Result floatFloor(TokenList tokens, double value);
[[nodiscard]] Result floatCeil(TokenList tokens, double value);
[[nodiscard]] Result floatAdd(TokenList tokens, double value);
[[nodiscard]] Result floatSubtract(TokenList tokens, double value);
[[nodiscard]] Result floatMultiply(TokenList tokens, double value);
[[nodiscard]] Result floatDivide(TokenList tokens, double value);

// boolean_nil_map.cpp: the boolean commands, equals and tojson on nil, tojson on a map.
[[nodiscard]] Result booleanEquals(TokenList tokens, bool value);
[[nodiscard]] Result booleanNot(TokenList tokens, bool value);
[[nodiscard]] Result booleanToInteger(TokenList tokens, bool value);
[[nodiscard]] Result booleanToString(TokenList tokens, bool value);
[[nodiscard]] Result booleanToFloat(TokenList tokens, bool value);
[[nodiscard]] Result booleanToBoolean(TokenList tokens, bool value);
[[nodiscard]] Result nilEquals(TokenList tokens);
[[nodiscard]] Result nilToJSON(TokenList tokens);
[[nodiscard]] Result mapToJSONCommand(TokenList tokens, const AnyMap& value);

}  // namespace pipette::data
