// record_members.hpp: where the members of a JSON object stand in its text.
//
// Internal to the pipette tool. --set writes its results into a record's own text, keeping every
// other byte, so it needs the byte spans of the record's top-level members. scanMembers finds
// them in one pass over a text that the record reader has already accepted as one JSON object:
// it follows strings (with their escapes), skips nested arrays and objects by their brackets and
// takes the white space of JSON (space, tab, line feed, carriage return) between tokens, and
// checks nothing else. Over any other text it stops with false rather than read outside it.
//
//   {"a":1, "b" : [2,{"c":3}]}
//   ^ open  ^ keyBegin of b  ^ valueEnd of b (one past ']')
//
// The keys it finds are named as the record reader names them by data::appendJSONKeyName
// (json_key.hpp), the readers' own decoder of keys.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pipette::cli {

// One member of the object: offsets into the text.
struct MemberSpan {
  std::size_t keyBegin;    // the key's opening quote
  std::size_t keyEnd;      // one past its closing quote
  std::size_t valueBegin;  // the value's first byte
  std::size_t valueEnd;    // one past the value's last byte
};

// The top-level object of a text and its members, in the order of the text (a key that occurs
// twice is there twice).
struct ObjectSpans {
  std::size_t open = 0;   // the offset of '{'
  std::size_t close = 0;  // the offset of the matching '}'
  std::vector<MemberSpan> members;
};

// Fills `spans` with the object of `text`; false when the text is not one object with white
// space around it (as far as this scan can tell). Reuses the capacity of spans.members.
[[nodiscard]] bool scanMembers(std::string_view text, ObjectSpans& spans);

}  // namespace pipette::cli
