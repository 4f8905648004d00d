// record_splice.hpp: a record's own text with some of its members set.
//
// Internal to the pipette tool. --set writes a record back with its results in it, without
// writing the record afresh: every byte outside the members it sets stays as it was, so other
// members keep their order, spelling, white space and number text (1.0e+2 stays 1.0e+2).
//
//   record {"id":7, "email":"A@x.org","n":1.0e+2}
//   set    email = "9f..."  and  h = 1
//   gives  {"id":7, "email":"9f...","n":1.0e+2,"h":1}
//
// A member whose key is one of the fields gets the field's value in place of its own (its key's
// text is kept). When the key occurs more than once, the first place keeps the value and the
// later members with that key are taken out, so that the record written has the key once and
// every reader agrees on its value. A field that the record does not have is added after the
// last member, in the order of the fields. A field to remove takes out every member with its name
// and the separator next to it (the one before it, or for a first member the one after it), and
// adds nothing when there is none.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/lines/record_members.hpp"

namespace pipette::cli {

// One member to set.
struct FieldValue {
  std::string_view name;       // the key as a reader decodes it
  std::string_view keyJson;    // the key as JSON text, quotes included, for a member added
  std::string_view valueJson;  // the value as JSON text
  std::string_view quoted;     // quotedPlainName(name)
  bool remove = false;         // --delete: every member with the name is taken out instead
};

// `name` in double quotes when it is printable ASCII that JSON writes as it is (no `"`, no `\`),
// so that a key which a reader decodes to it is written as those very bytes or with a backslash
// escape; empty otherwise.
[[nodiscard]] std::string quotedPlainName(std::string_view name);

// Room the splice reuses from record to record.
struct SpliceScratch {
  ObjectSpans spans;
  std::string key;  // a key being decoded
};

// Appends `text`, a JSON object as the record reader accepted it, with each of `fields` set as
// above (fields with the same name are not allowed). False, with nothing appended, when the scan
// cannot read `text` as one object (not for a text the record reader accepted). When the line
// cannot hold any of the fields' keys (it has no backslash, and no field's quoted name) the
// fields go before the closing brace without a scan of the members.
[[nodiscard]] bool appendSplicedRecord(std::string& out, std::string_view text,
                                       std::span<const FieldValue> fields, SpliceScratch& scratch);

// The splice over the members that scanMembers found in `text`, whatever the fields. `key` is room
// for decoding keys.
void appendSplicedMembers(std::string& out, std::string_view text, const ObjectSpans& spans,
                          std::span<const FieldValue> fields, std::string& key);

}  // namespace pipette::cli
