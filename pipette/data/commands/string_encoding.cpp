// The encoding commands of strings: URL, Base64 and HTML escaping and unescaping, and the
// removal of markup. None reads an argument; surplus arguments are ignored.
#include "pipette/data/commands/commands.hpp"
#include "pipette/data/text/base64.hpp"
#include "pipette/data/text/html.hpp"
#include "pipette/data/text/markup.hpp"
#include "pipette/data/text/url.hpp"

namespace pipette::data {

Result stringUrlEncode(TokenList /*tokens*/, std::string_view value) {
  return urlEncode(value);
}

Result stringRawUrlEncode(TokenList /*tokens*/, std::string_view value) {
  return rawUrlEncode(value);
}

Result stringUrlDecode(TokenList /*tokens*/, std::string_view value) {
  return urlDecode(value);
}

Result stringBase64Encode(TokenList /*tokens*/, std::string_view value) {
  return base64Encode(value);
}

Result stringBase64Decode(TokenList /*tokens*/, std::string_view value) {
  return base64Decode(value);
}

Result stringHTMLSpecialChars(TokenList /*tokens*/, std::string_view value) {
  return htmlSpecialChars(value);
}

// htmlentities and html_entity_encode unescape, exactly as html_entity_decode does, although
// their names suggest the opposite.
Result stringHTMLUnescape(TokenList /*tokens*/, std::string_view value) {
  return htmlUnescape(value);
}

Result stringPlaintext(TokenList /*tokens*/, std::string_view value) {
  return Value(removeMarkup(value));
}

}  // namespace pipette::data
