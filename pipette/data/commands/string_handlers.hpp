// string_handlers.hpp: the families of string commands behind handleStrings.
//
// Internal to pipette, not part of the public interface. handleStrings (strings.cpp) routes each
// command key it serves to the family that implements it; each family lives in the file named
// after it. Arguments follow one convention throughout: texts are read unescaped
// (Token::ValueUnescaped), numbers with Token::ValueInt, and arguments a command does not read
// are ignored.
#pragma once

#include <string_view>

#include "pipette/data/internal/command.hpp"

namespace pipette::data {

// string_case.cpp: toupper, tolower, ucfirst, ucwords, trim, prefix, suffix, reverse, length,
// empty, equals, nop, tostring.
[[nodiscard]] Result handleStringCase(TokenList tokens, std::string_view value);

// string_layout.cpp: split, replace, strpad, strrepeat, substr, wordwrap.
[[nodiscard]] Result handleStringLayout(TokenList tokens, std::string_view value);

// string_convert.cpp: tointeger, tofloat, tonumber, tobool.
[[nodiscard]] Result handleStringConversion(TokenList tokens, std::string_view value);

// string_json.cpp: tojson, fromjson.
[[nodiscard]] Result handleStringJSON(TokenList tokens, std::string_view value);

// string_encoding.cpp: urlencode, rawurlencode, urldecode, base64encode, base64decode,
// htmlspecialchars, htmlentities, html_entity_decode, plaintext.
[[nodiscard]] Result handleStringEncoding(TokenList tokens, std::string_view value);

// string_digest.cpp: md5, sha1, sha256.
[[nodiscard]] Result handleStringDigest(TokenList tokens, std::string_view value);

// The rejection of a command that strings do not serve: the command word as written,
// " is not a valid command for value of type string (", the value, ")".
[[nodiscard]] Error invalidStringCommand(TokenList tokens, std::string_view value);

}  // namespace pipette::data
