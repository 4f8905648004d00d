// The encoding commands of strings: URL, Base64 and HTML escaping and unescaping, and the
// removal of markup. None reads an argument; surplus arguments are ignored.
#include "pipette/data/text/base64.hpp"
#include "pipette/data/text/html.hpp"
#include "pipette/data/text/markup.hpp"
#include "pipette/data/commands/string_handlers.hpp"
#include "pipette/data/text/url.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {

Result handleStringEncoding(TokenList tokens, std::string_view value) {
  switch (tokens[0]->key) {
    case PipeCmdUrlEncode:
      return urlEncode(value);
    case PipeCmdRawUrlEncode:
      return rawUrlEncode(value);
    case PipeCmdUrlDecode:
      return urlDecode(value);
    case PipeCmdBase64Encode:
      return base64Encode(value);
    case PipeCmdBase64Decode:
      return base64Decode(value);
    case PipeCmdHTMLSpecialChars:
      return htmlSpecialChars(value);
    // htmlentities and html_entity_encode unescape, exactly as html_entity_decode does, although
    // their names suggest the opposite.
    case PipeCmdHTMLEntityEncode:
    case PipeCmdHTMLEntityDecode:
      return htmlUnescape(value);
    case PipeCmdPlaintext:
      return Value(removeMarkup(value));
    default:
      return invalidStringCommand(tokens, value);
  }
}

}  // namespace pipette::data
