// The encoding commands of strings: URL, Base64 and HTML escaping and unescaping, and the
// removal of markup, each the codec of text/ applied to the value. None reads an argument;
// surplus arguments are ignored.
//
// htmlentities and html_entity_encode unescape, exactly as html_entity_decode does, although
// their names suggest the opposite.
#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/text/base64.hpp"
#include "pipette/data/text/html.hpp"
#include "pipette/data/text/markup.hpp"
#include "pipette/data/text/url.hpp"

namespace pipette::data::string_encoding_family {

constexpr BuiltinCommand kRows[] = {
    command(PIPETTE_COMMAND_KEY(PipeCmdUrlEncode), 28, {"urlencoded", "urlencode", "url_encode"},
            {}, {.string = codec<urlEncode>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdUrlDecode), 29, {"urldecoded", "urldecoded", "url_decode"},
            {}, {.string = codec<urlDecode>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdRawUrlEncode), 30, {"rawurlencode", "rawurlencoded"}, {},
            {.string = codec<rawUrlEncode>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdBase64Encode), 34,
            {"base64encode", "base64_encode", "base64"}, {}, {.string = codec<base64Encode>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdBase64Decode), 35, {"base64decode", "base64_decode"}, {},
            {.string = codec<base64Decode>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdHTMLSpecialChars), 36,
            {"htmlspecialchars", "html_special_chars"}, {}, {.string = codec<htmlSpecialChars>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdHTMLEntityEncode), 37,
            {"htmlentities", "html_entity_encode"}, {}, {.string = codec<htmlUnescape>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdHTMLEntityDecode), 38,
            {"html_entity_decode", "html_entity_decode"}, {}, {.string = codec<htmlUnescape>}),
    command(PIPETTE_COMMAND_KEY(PipeCmdPlaintext), 39, {"plaintext", "text", "plain", "strip_tags"},
            {}, {.string = codec<removeMarkup>}),
};

}  // namespace pipette::data::string_encoding_family
