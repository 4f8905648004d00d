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
//
// A field may name a member inside others, by a path of the extra commands (`user.email`,
// `"a.b".c`): the splice goes down into the object of each part, every byte around the member
// it changes kept, and a part the record lacks is added as a new object holding the rest
// (`{"a":{}}` and a.b.c = 1 give `{"a":{"b":{"c":1}}}`). A part that the record has twice is set
// into the object the reader takes (the last), written at the first place, the later ones taken
// out, as for a member set. A part that stands for a value other than an object (an array, a
// string, null ...) cannot hold a member: the splice fails for a field that sets (SpliceFault
// says which), and a field to remove finds nothing there.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lines/record_members.hpp"
#include "cli/set_path.hpp"

namespace pipette::cli {

// One member to set, or to take out.
struct FieldValue {
  std::string_view name;       // the key (of the first part) as a reader decodes it
  std::string_view keyJson;    // the key as JSON text, quotes included, for a member added
  std::string_view valueJson;  // the value as JSON text
  std::string_view quoted;     // quotedPlainName(name)
  bool remove = false;         // --delete: every member with the name is taken out instead
  // The parts after the first, for a member inside the member `name`; none for a key of the
  // record itself.
  std::span<const MemberKey> inner = {};
};

// The field that sets `valueJson` at `path` (or takes its member out), valid while the path is.
[[nodiscard]] inline FieldValue fieldAt(const SetPath& path, std::string_view valueJson,
                                        bool remove = false) {
  const MemberKey& first = path.parts.front();
  return FieldValue{first.name,   first.keyJson, valueJson,
                    first.quoted, remove,        std::span<const MemberKey>(path.parts).subspan(1)};
}

// Why a splice failed on a path: the member at the first `parts` parts of the path of
// fields[field] is a value of another kind than object; or, with `tooDeep`, the field's value
// set at its path (of `parts` parts) would nest the record deeper than the readers read
// (kMaxNestingDepth levels, the record the first), and nothing is set.
struct SpliceFault {
  std::size_t field = 0;
  std::size_t parts = 0;
  std::string_view kind;  // "an array", "a string", "a number", "a boolean", "null"
  bool tooDeep = false;
};

// The message for `fault` of a field set at `path`: "user is a string, not an object", or for
// a value nested too deep "json: nesting too deep: ...".
[[nodiscard]] std::string spliceFaultMessage(const SetPath& path, const SpliceFault& fault);

// One object of the record as the splice goes down the paths: its members and the fields that
// reach into it.
struct SpliceLevel {
  ObjectSpans spans;
  std::vector<std::size_t> active;  // the fields that reach this object
  std::vector<std::size_t> leader;  // per active field: the first with the same key here
};

// Room the splice reuses from record to record.
struct SpliceScratch {
  ObjectSpans spans;
  std::string key;                   // a key being decoded
  std::vector<SpliceLevel> levels;   // from the record down, when a path has several parts
  SpliceLevel flat;                  // stands for the record when none has
  std::optional<SpliceFault> fault;  // why the last splice failed, if for a path
};

// Appends `text`, a JSON object as the record reader accepted it, with each of `fields` set as
// above (no field's path may be that of another, or lie inside it). False, with nothing
// appended, when the scan cannot read `text` as one object (not for a text the record reader
// accepted; scratch.fault is empty then), when a path meets a value other than an object, or
// when a value would nest too deep at its path (scratch.fault says which). When the line cannot
// hold any of the fields' first keys (it has no backslash, and no field's quoted name) the fields
// go before the closing brace without a scan of the members.
[[nodiscard]] bool appendSplicedRecord(std::string& out, std::string_view text,
                                       std::span<const FieldValue> fields, SpliceScratch& scratch);

// The splice over the members that scanMembers found in `text`, whatever the fields; false as
// appendSplicedRecord is.
[[nodiscard]] bool appendSplicedMembers(std::string& out, std::string_view text,
                                        const ObjectSpans& spans,
                                        std::span<const FieldValue> fields, SpliceScratch& scratch);

}  // namespace pipette::cli
