// json_key.hpp: the name a member's key in a JSON text stands for.
//
// Internal to pipette, not part of the public interface. The one decoder of keys as written: the
// readers (json_reader.hpp, json_records.hpp) give a member under the key it decodes to, and a
// caller that finds members in the text itself (the tool's --set, which writes into a record's
// own bytes) compares keys with these, so that both agree on every key:
//
//   "plain"            plain
//   "\u00e9t\n"        ét and a line feed (escapes resolved)
//   "\ud83d\ude00"     U+1F600 (a surrogate pair is one character)
//   "lone \ud800"      "lone " and U+FFFD (a lone surrogate escape)
//   "bad \xff"         "bad " and U+FFFD (each byte that is not part of valid UTF-8)
//
// An interface for pipette's own programs as well (the tool's --set finds members with it).
// cli/README.md lists what the tool uses of the libraries; a change here is a change to the tool.
#pragma once

#include <string>
#include <string_view>

namespace pipette::data {

// Appends the name that `quoted` stands for: a key as the readers accepted it, with its quotes.
// Over any other text it appends what it can read and never reads outside `quoted`.
void appendJSONKeyName(std::string& out, std::string_view quoted);

// Whether `quoted` (as above) stands for `name`. Allocates only for a key with escapes or bytes
// beyond ASCII; `scratch` holds the decoded key then.
[[nodiscard]] bool jsonKeyNames(std::string_view quoted, std::string_view name,
                                std::string& scratch);

}  // namespace pipette::data
