// The member scanner and the splice of --set: members found across strings, escapes and nested
// values; keys compared as the record reader decodes them; records written back with every byte
// they keep unchanged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/lines/record_members.hpp"
#include "cli/lines/record_splice.hpp"
#include "pipette/data/internal/member_path.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_key.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/text/json_records.hpp"

namespace pipette::cli {
namespace {

// The keys and values of `text` as the scanner cuts them, "KEY=VALUE" each.
std::vector<std::string> membersOf(std::string_view text) {
  ObjectSpans spans;
  if (!scanMembers(text, spans)) return {"<refused>"};
  std::vector<std::string> found;
  for (const MemberSpan& m : spans.members) {
    found.push_back(std::string(text.substr(m.keyBegin, m.keyEnd - m.keyBegin)) + "=" +
                    std::string(text.substr(m.valueBegin, m.valueEnd - m.valueBegin)));
  }
  return found;
}

TEST(RecordMembers, FindsTheTopLevelMembersOfAnObject) {
  const struct {
    std::string_view text;
    std::vector<std::string> members;
  } cases[] = {
      {R"({})", {}},
      {" \t{ }\r", {}},
      {R"({"a":1})", {R"("a"=1)"}},
      {R"( { "a" : 1.0e+2 , "b":-0 } )", {R"("a"=1.0e+2)", R"("b"=-0)"}},
      {R"({"s":"x,}\"]{","t":true,"n":null})", {R"("s"="x,}\"]{")", R"("t"=true)", R"("n"=null)"}},
      // Backslashes before a quote: an even number ends the string.
      {R"({"a\\":"\\\\","b\"":"\\\""})", {R"("a\\"="\\\\")", R"("b\""="\\\"")"}},
      {R"({"l":[1,[2,{"x":"]"}],{}],"o":{"p":{"q":[]}},"e":""})",
       {R"("l"=[1,[2,{"x":"]"}],{}])", R"("o"={"p":{"q":[]}})", R"("e"="")"}},
      {"{\"a\":1,\"a\":2}", {"\"a\"=1", "\"a\"=2"}},
      {"{\"\xff\":\"\xc3\xa9\"}", {"\"\xff\"=\"\xc3\xa9\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(membersOf(c.text), c.members) << c.text;
  }
}

TEST(RecordMembers, RefusesWhatIsNotOneObject) {
  for (const std::string_view text :
       {"", "[]", "1", "{", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{\"a\":1} x", "{\"a\":1}{}",
        "{\"a:1}", "{\"a\":[1}", "{\"a\":\"x\\\"}", "{a:1}", "\xef\xbb\xbf{}"}) {
    EXPECT_EQ(membersOf(text), std::vector<std::string>{"<refused>"}) << text;
  }
}

// Whatever the bytes, the scan stays inside the text and every span it gives lies in it.
TEST(RecordMembers, StaysInsideAnyText) {
  std::mt19937 random(20);
  const std::string alphabet = "{}[]\":,\\ a1u";
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ObjectSpans spans;
    if (!scanMembers(text, spans)) continue;
    for (const MemberSpan& m : spans.members) {
      ASSERT_LE(m.keyBegin, m.keyEnd);
      ASSERT_LE(m.keyEnd, m.valueBegin);
      ASSERT_LT(m.valueBegin, m.valueEnd);
      ASSERT_LE(m.valueEnd, spans.close);
    }
    ASSERT_LT(spans.close, text.size());
  }
}

// A key's name is what the record reader makes of it: compare with parseJSONDataset's key.
TEST(RecordMembers, KeysNameWhatTheReaderDecodes) {
  const std::string_view keys[] = {
      R"("plain")",
      R"("tab\tq\"b\\s\/")",
      R"("\u00e9t\u00C9")",
      R"("\ud83d\ude00")",
      R"("lone \ud800 x")",
      R"("low \udc00")",
      R"("\ud800\u0041")",
      "\"bad \xff\xc3 utf8\"",
      "\"\xc3\xa9\"",
      R"("\b\f\n\r")",
      R"("")",
  };
  std::string scratch;
  for (const std::string_view key : keys) {
    const std::string text = "{" + std::string(key) + ":1}";
    const data::Result decoded = data::parseJSONDataset(text);
    ASSERT_TRUE(decoded.ok()) << key << ": " << decoded.message();
    const std::string name(decoded.value().asAnyMap().begin()->first.asString());
    std::string appended;
    data::appendJSONKeyName(appended, key);
    EXPECT_EQ(appended, name) << key;
    EXPECT_TRUE(data::jsonKeyNames(key, name, scratch)) << key;
    EXPECT_FALSE(data::jsonKeyNames(key, name + "x", scratch)) << key;
    // The record reader, which --set must agree with, names the key alike.
    data::RecordReader reader;
    const data::Result record = reader.Read(text);
    ASSERT_TRUE(record.ok()) << key;
    EXPECT_EQ(record.value().asAnyMap().begin()->first.asString(), name) << key;
  }
}

std::string spliced(std::string_view text, const std::vector<FieldValue>& fields) {
  std::string out = "[";
  SpliceScratch scratch;
  if (!appendSplicedRecord(out, text, fields, scratch)) return "<refused>";
  return out + "]";
}

TEST(RecordSplice, KeepsEveryByteItDoesNotSet) {
  const FieldValue h{"h", "\"h\"", "\"9f\"", "\"h\""};
  const FieldValue n{"n", "\"n\"", "7", "\"n\""};
  const struct {
    std::string_view text;
    std::vector<FieldValue> fields;
    std::string_view expected;
  } cases[] = {
      // Number texts, spacing and key order stay; a new key goes last, a replaced one stays.
      {R"({"z":1.0e+2, "a" : 1E2,"n":0.50})",
       {h},
       R"([{"z":1.0e+2, "a" : 1E2,"n":0.50,"h":"9f"}])"},
      {R"({"z":1.0e+2, "n" : "old" ,"a":-0})", {n}, R"([{"z":1.0e+2, "n" : 7 ,"a":-0}])"},
      {R"({"z":1, "n" : "old" ,"a":-0})", {n, h}, R"([{"z":1, "n" : 7 ,"a":-0,"h":"9f"}])"},
      {R"({"n":[1,{"n":2}]})", {n}, R"([{"n":7}])"},
      // White space and a carriage return around the object are kept.
      {" {} \r",
       {h, n},
       R"([ {"h":"9f","n":7} )"
       "\r]"},
      {"{ }", {h}, R"([{ "h":"9f"}])"},
      // A key written with escapes is the same key; its own text stays.
      {R"({"\u006e":1,"x":2})", {n}, R"([{"\u006e":7,"x":2}])"},
      // A key that occurs twice keeps its first place; the later member goes.
      {R"({"n":1,"a":2,"n":3})", {n}, R"([{"n":7,"a":2}])"},
      {R"({"n":1, "n":3 ,"a":2})", {n}, R"([{"n":7 ,"a":2}])"},
      {R"({"a":0,"n":1,"b":2,"n":3,"n":4,"c":5})", {n}, R"([{"a":0,"n":7,"b":2,"c":5}])"},
      // Other duplicated keys stay as they are.
      {R"({"a":1,"a":2})", {h}, R"([{"a":1,"a":2,"h":"9f"}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spliced(c.text, c.fields), c.expected) << c.text;
  }
}

TEST(RecordSplice, RemovedMembersGoWithOneSeparator) {
  const FieldValue b{"b", "\"b\"", "", "\"b\"", true};
  const FieldValue a{"a", "\"a\"", "", "\"a\"", true};
  const FieldValue h{"h", "\"h\"", "\"9f\"", "\"h\""};
  const struct {
    std::string_view text;
    std::vector<FieldValue> fields;
    std::string_view expected;
  } cases[] = {
      // Last, middle, first, only: the separator before it goes, or for the first the one after.
      {R"({"a":1, "b" : 2})", {b}, R"([{"a":1}])"},
      {R"({"a":1, "b" : [2,{"b":3}] ,"c":3})", {b}, R"([{"a":1 ,"c":3}])"},
      {R"( { "b":2, "a":1} )", {b}, R"([ { "a":1} ])"},
      {R"({ "b":2 })", {b}, R"([{  }])"},
      // Every place of a duplicated key; two neighbours in a row; a key written with escapes.
      {R"({"b":1,"a":2,"b":3})", {b}, R"([{"a":2}])"},
      {R"({"b":1,"a":2,"c":3})", {b, a}, R"([{"c":3}])"},
      {R"({"c":1,"a":2,"b":3})", {b, a}, R"([{"c":1}])"},
      {R"({"b":1,"c":2})", {b}, R"([{"c":2}])"},
      // A record without the member is written as it is; a set field still goes last.
      {R"({"c":1})", {b}, R"([{"c":1}])"},
      {R"({"a":1,"b":2})", {b, a, h}, R"([{"h":"9f"}])"},
      {R"({"a":1,"b":2,"c":3})", {b, h}, R"([{"a":1,"c":3,"h":"9f"}])"},
      {R"({"c":3,"b":2})", {b, h}, R"([{"c":3,"h":"9f"}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spliced(c.text, c.fields), c.expected) << c.text;
  }
}

// The splice without a scan, when no member can have a field's name, writes what the splice of
// the scanned members writes.
TEST(RecordSplice, NewFieldsWithoutAScanAsWithOne) {
  std::mt19937 random(7);
  const std::string_view keys[] = {"h", "n", "hn", "a"};
  const std::string_view values[] = {"1",  "-0.5e+3", "\"h\"",     "\"n\"", "[\"h\",{\"n\":1}]",
                                     "{}", "null",    "\"x\\\"y\""};
  const std::string_view spaces[] = {"", " ", "\t", "\r"};
  const FieldValue h{"h", "\"h\"", "\"9f\"", "\"h\""};
  const FieldValue n{"n", "\"n\"", "7", "\"n\""};
  SetPath nested;
  std::string error;
  ASSERT_TRUE(parseSetPath("h.n", nested, error));
  const std::vector<FieldValue> fieldSets[] = {
      {h}, {n}, {h, n}, {fieldAt(nested, "1")}, {fieldAt(nested, "", true), n}};
  int fast = 0;
  for (int round = 0; round < 5000; ++round) {
    const auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
    std::string text = std::string(pick(spaces)) + "{" + std::string(pick(spaces));
    const int members = static_cast<int>(random() % 4);
    for (int i = 0; i < members; ++i) {
      if (i > 0) text += std::string(pick(spaces)) + "," + std::string(pick(spaces));
      text += "\"" + std::string(pick(keys)) + "\"" + std::string(pick(spaces)) + ":" +
              std::string(pick(spaces)) + std::string(pick(values));
    }
    text += std::string(pick(spaces)) + "}" + std::string(pick(spaces));
    for (const std::vector<FieldValue>& fields : fieldSets) {
      ObjectSpans spans;
      ASSERT_TRUE(scanMembers(text, spans)) << text;
      std::string full;
      SpliceScratch scratch;
      const bool spliced = appendSplicedMembers(full, text, spans, fields, scratch);
      std::string quick;
      // A path through a member that is no object fails either way.
      ASSERT_EQ(appendSplicedRecord(quick, text, fields, scratch), spliced) << text;
      EXPECT_EQ(quick, full) << text;
      fast += text.find("\"h\"") == std::string::npos && text.find('\\') == std::string::npos;
    }
  }
  EXPECT_GT(fast, 1000);  // the quick path was taken often
}

TEST(RecordSplice, ManyFields) {
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back("k" + std::to_string(i));
  std::vector<std::string> keys;
  for (const std::string& name : names) keys.push_back("\"" + name + "\"");
  std::vector<FieldValue> fields;
  for (std::size_t i = 0; i < names.size(); ++i) {
    fields.push_back({names[i], keys[i], "0", keys[i]});
  }
  std::string expected = R"([{"k69":0,"k1":0)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 69 && i != 1) expected += "," + keys[i] + ":0";
  }
  EXPECT_EQ(spliced(R"({"k69":1,"k1":2,"k69":3})", fields), expected + "}]");
}

// The splice of `specs` into `text`: "PATH=VALUE" sets, "-PATH" takes out; a fault as its
// message.
std::string splicedAt(std::string_view text, const std::vector<std::string_view>& specs) {
  std::vector<SetPath> paths(specs.size());
  std::vector<FieldValue> fields;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const bool remove = specs[i].starts_with('-');
    const std::size_t equals = remove ? specs[i].size() : specs[i].rfind('=');
    std::string error;
    if (!parseSetPath(specs[i].substr(remove ? 1 : 0, equals - (remove ? 1 : 0)), paths[i],
                      error)) {
      return "<path: " + error + ">";
    }
    fields.push_back(fieldAt(paths[i], remove ? "" : specs[i].substr(equals + 1), remove));
  }
  std::string out = "[";
  SpliceScratch scratch;
  if (appendSplicedRecord(out, text, fields, scratch)) return out + "]";
  if (out != "[") return "<appended on failure>";
  if (!scratch.fault) return "<refused>";
  return "<" + spliceFaultMessage(paths[scratch.fault->field], *scratch.fault) + ">";
}

TEST(RecordSplice, NestedMembersSetInTheirObjects) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> fields;
    std::string_view expected;
  } cases[] = {
      // Replaced or added inside the object; the bytes around stay.
      {R"({"a":{"x":1.50}, "y":2})", {"a.b=1"}, R"([{"a":{"x":1.50,"b":1}, "y":2}])"},
      {R"({ "a" : { "b" : 0 } ,"c":1E2})", {"a.b=7"}, R"([{ "a" : { "b" : 7 } ,"c":1E2}])"},
      {R"({"a" : { } })", {"a.b=1"}, R"([{"a" : { "b":1} }])"},
      // Parts missing are created, whatever the depth.
      {R"({"a":{}})", {"a.b.c=1"}, R"([{"a":{"b":{"c":1}}}])"},
      {R"({})", {"a.b.c=1"}, R"([{"a":{"b":{"c":1}}}])"},
      {R"({"z":0})", {"a.b=1", "a.c=2", "x=3"}, R"([{"z":0,"a":{"b":1,"c":2},"x":3}])"},
      {R"({"a":{"b":{"c":{"d":{}}}}})", {"a.b.c.d.e=1"}, R"([{"a":{"b":{"c":{"d":{"e":1}}}}}])"},
      // Several paths into one object, with one taken out.
      {R"({"a":{"b":1,"c":2}})", {"a.b=5", "a.d=6"}, R"([{"a":{"b":5,"c":2,"d":6}}])"},
      {R"({"a":{"b":1,"c":2}})", {"-a.b", "a.d=6"}, R"([{"a":{"c":2,"d":6}}])"},
      {R"({})", {"-a.b", "a.c=1"}, R"([{"a":{"c":1}}])"},
      // Keys with escapes, keys in quotes, keys that hold a dot.
      {R"({"\u0075":{"e":1}})", {"u.e=2"}, R"([{"\u0075":{"e":2}}])"},
      {R"({"u":{"\"e":1}})", {R"(u."\"e"=2)"}, R"([{"u":{"\"e":2}}])"},
      {R"({"a.b":{"c":1},"a":{"b":0}})", {R"("a.b".c=2)"}, R"([{"a.b":{"c":2},"a":{"b":0}}])"},
      {R"({"a":{"b":0}})", {R"(a."b c"=1)"}, R"([{"a":{"b":0,"b c":1}}])"},
      {R"({"a":{"b":0}})", {R"("a.b"=1)"}, R"([{"a":{"b":0},"a.b":1}])"},
      // A part the record has twice: set into the object the reader takes, at the first place.
      {R"({"a":{"x":1},"b":0,"a":{"y":2}})", {"a.z=3"}, R"([{"a":{"y":2,"z":3},"b":0}])"},
      {R"({"a":{"b":1,"c":0,"b":2}})", {"a.b=3"}, R"([{"a":{"b":3,"c":0}}])"},
      {R"({"a":{"b":{"x":1},"b":{"y":1}}})", {"a.b.c=3"}, R"([{"a":{"b":{"y":1,"c":3}}}])"},
      // A part that is no object holds no member.
      {R"({"a":[{"b":1}]})", {"a.b=2"}, "<a is an array, not an object: nothing is set in it>"},
      {R"({"a":[{"b":1}]})", {"a.0.b=2"}, "<a is an array, not an object: nothing is set in it>"},
      {R"({"a":{"b":null}})", {"a.b.c=1"}, "<a.b is null, not an object: nothing is set in it>"},
      {R"({"a":"{}"})", {"x=1", "a.b=1"}, "<a is a string, not an object: nothing is set in it>"},
      {R"({"a":true})", {"a.b=1"}, "<a is a boolean, not an object: nothing is set in it>"},
      {R"({"\"a":-1})",
       {R"("\"a".b=1)"},
       R"(<"\"a" is a number, not an object: nothing is set in it>)"},
      {R"({"a":{},"a":1})", {"a.b=1"}, "<a is a number, not an object: nothing is set in it>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splicedAt(c.text, c.fields), c.expected) << c.text << " " << c.fields.front();
  }
}

TEST(RecordSplice, NestedMembersTakenOut) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> fields;
    std::string_view expected;
  } cases[] = {
      {R"({"a":{"b":1, "c":2},"d":3})", {"-a.b"}, R"([{"a":{"c":2},"d":3}])"},
      {R"({"a":{"c":1, "b":2 }})", {"-a.b"}, R"([{"a":{"c":1 }}])"},
      {R"({"a":{ "b":1 }})", {"-a.b"}, R"([{"a":{  }}])"},
      {R"({"a":{"b":{"c":1,"d":2}}})", {"-a.b.c"}, R"([{"a":{"b":{"d":2}}}])"},
      // Every place of a part the record has twice.
      {R"({"a":{"b":1},"a":{"b":2,"c":3}})", {"-a.b"}, R"([{"a":{},"a":{"c":3}}])"},
      // A missing path, or one through a value that is no object, takes out nothing.
      {R"({"x":1})", {"-a.b"}, R"([{"x":1}])"},
      {R"({"a":{"c":1}})", {"-a.b"}, R"([{"a":{"c":1}}])"},
      {R"({"a":[{"b":1}],"x":1})", {"-a.b", "x=2"}, R"([{"a":[{"b":1}],"x":2}])"},
      {R"({"a":null})", {"-a.b.c"}, R"([{"a":null}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splicedAt(c.text, c.fields), c.expected) << c.text << " " << c.fields.front();
  }
}

// A value set at a path of N parts sits inside N objects: the record written must stay within
// the depth the readers read, or it could not be read back. Values one level short of the
// limit are set; one level more is refused with nothing written, as are strings that only
// look deep.
TEST(RecordSplice, ValuesNestedPastTheReadersDepthAreRefused) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  data::RecordReader reader;
  const struct {
    std::string_view path;
    std::size_t parts;
  } paths[] = {{"a", 1}, {"a.b.c", 3}, {R"("x.y".z)", 2}};
  for (const auto& p : paths) {
    const std::size_t fits = data::kMaxNestingDepth - p.parts;
    for (const std::string_view record : {R"({})", R"({"a":{"b":{}},"x.y":{}})"}) {
      const std::string deepest = nested(fits);
      const std::string set = splicedAt(record, {std::string(p.path) + "=" + deepest});
      ASSERT_EQ(set.front(), '[') << p.path << " " << record << " " << set.substr(0, 80);
      EXPECT_TRUE(reader.Read(std::string_view(set).substr(1, set.size() - 2)).ok()) << p.path;
      EXPECT_EQ(splicedAt(record, {std::string(p.path) + "=" + nested(fits + 1)}),
                "<json: nesting too deep: the value set at " + std::string(p.path) +
                    " would nest the record more than 1000 levels deep>")
          << p.path << " " << record;
    }
  }
  // Brackets inside strings, escaped quotes among them, do not nest.
  const std::string brackets = "\"\\\"" + nested(1200) + "\"";
  EXPECT_EQ(splicedAt("{}", {"a=" + brackets}), "[{\"a\":" + brackets + "}]");
}

// Over random records with nested objects, duplicated keys and white space, and random paths,
// the record written reads as the record read with the members set and taken out: each set
// member holds its value, each one taken out is gone, every member off the paths is unchanged,
// and the splice fails exactly when a set path meets a value that is no object.
TEST(RecordSplice, NestedPathsAsTheReaderSeesThem) {
  std::mt19937 random(32);
  const auto pick = [&](const auto& from) { return from[random() % std::size(from)]; };
  const std::string_view keys[] = {"\"a\"", "\"b\"", "\"c\"", "\"\\u0061\""};
  const std::string_view spaces[] = {"", "", " ", "\n"};
  const std::string_view leaves[] = {"1", "\"x\"", "[1,{\"a\":2}]", "true"};
  const auto object = [&](const auto& self, int depth) -> std::string {
    std::string text = "{" + std::string(pick(spaces));
    const int members = static_cast<int>(random() % 4);
    for (int i = 0; i < members; ++i) {
      if (i > 0) text += ",";
      text += std::string(pick(keys)) + ":" + std::string(pick(spaces));
      text += depth < 3 && random() % 2 == 0 ? self(self, depth + 1) : std::string(pick(leaves));
      text += pick(spaces);
    }
    return text + "}";
  };
  const std::string_view parts[] = {"a", "b", "c"};
  const auto pathText = [&](std::size_t size) {
    std::string text(pick(parts));
    for (std::size_t i = 1; i < size; ++i) text += "." + std::string(pick(parts));
    return text;
  };
  // Every path over a, b and c of up to three parts.
  std::vector<std::string> probes;
  for (const std::string_view a : parts) {
    probes.emplace_back(a);
    for (const std::string_view b : parts) {
      probes.push_back(std::string(a) + "." + std::string(b));
      for (const std::string_view c : parts) {
        probes.push_back(std::string(a) + "." + std::string(b) + "." + std::string(c));
      }
    }
  }
  data::RecordReader reader;
  int faults = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = object(object, 0);
    const data::Result read = reader.Read(text);
    ASSERT_TRUE(read.ok()) << text;
    const data::Value before = read.value();
    std::vector<SetPath> paths;
    std::vector<bool> removed;
    const std::size_t count = 1 + random() % 3;
    while (paths.size() < count) {
      SetPath path;
      std::string error;
      ASSERT_TRUE(parseSetPath(pathText(1 + random() % 3), path, error));
      bool overlaps = false;
      for (const SetPath& other : paths) overlaps |= path.within(other) || other.within(path);
      if (overlaps) continue;
      paths.push_back(std::move(path));
      removed.push_back(random() % 3 == 0);
    }
    std::vector<FieldValue> fields;
    for (std::size_t f = 0; f < paths.size(); ++f) {
      fields.push_back(fieldAt(paths[f], "7", removed[f]));
    }
    // The splice fails when a set path goes through a member that is no object.
    bool blocked = false;
    for (std::size_t f = 0; f < paths.size(); ++f) {
      for (std::size_t n = 1; !removed[f] && n < paths[f].parts.size(); ++n) {
        const std::optional<data::Value> on = data::MemberPath(paths[f].prefix(n)).find(before);
        blocked |= on && !on->isAnyMap() && !on->isMap();
      }
    }
    std::string out;
    SpliceScratch scratch;
    const bool spliced = appendSplicedRecord(out, text, fields, scratch);
    std::string shown = text;
    for (const SetPath& path : paths) shown += " " + path.text;
    ASSERT_EQ(spliced, !blocked) << shown;
    if (!spliced) {
      EXPECT_TRUE(out.empty() && scratch.fault) << shown;
      ++faults;
      continue;
    }
    const data::Result written = reader.Read(out);
    ASSERT_TRUE(written.ok()) << shown << " gave " << out;
    const data::Value after = written.value();
    for (std::size_t f = 0; f < paths.size(); ++f) {
      const std::optional<data::Value> now = data::MemberPath(paths[f].text).find(after);
      if (removed[f]) {
        EXPECT_FALSE(now) << shown << " gave " << out;
      } else {
        EXPECT_TRUE(now && *now == data::Value(std::int64_t{7})) << shown << " gave " << out;
      }
    }
    for (const std::string& probe : probes) {
      SetPath path;
      std::string error;
      ASSERT_TRUE(parseSetPath(probe, path, error));
      bool touched = false;
      for (const SetPath& p : paths) touched |= path.within(p) || p.within(path);
      if (touched) continue;
      EXPECT_EQ(data::MemberPath(probe).find(after), data::MemberPath(probe).find(before))
          << shown << " gave " << out << " at " << probe;
    }
  }
  EXPECT_GT(faults, 100);  // paths through values that are no object were tried
}

TEST(SetPath, PartsAndTheirKeys) {
  SetPath path;
  std::string error;
  ASSERT_TRUE(parseSetPath(R"(user."a.b"."q\"x".0)", path, error));
  std::vector<std::string> names;
  for (const MemberKey& part : path.parts) names.push_back(part.name);
  EXPECT_EQ(names, (std::vector<std::string>{"user", "a.b", "q\"x", "0"}));
  EXPECT_EQ(path.parts[2].keyJson, R"("q\"x")");
  EXPECT_EQ(path.prefix(1), "user");
  EXPECT_EQ(path.prefix(3), R"(user."a.b"."q\"x")");
  SetPath outer;
  ASSERT_TRUE(parseSetPath(R"("user"."a.b")", outer, error));
  EXPECT_TRUE(path.within(outer));
  EXPECT_FALSE(outer.within(path));
  for (const std::string_view bad : {"", "a..b", "a.", "a b", "\"a", "a|b"}) {
    EXPECT_FALSE(parseSetPath(bad, path, error)) << bad;
  }
  EXPECT_EQ(error, R"("a|b" is no path: quote a part holding '|' at byte 2)");
  std::string deep = "a";
  for (std::size_t i = 0; i < kMaxSetPathParts; ++i) deep += ".a";
  EXPECT_FALSE(parseSetPath(deep, path, error));
  EXPECT_TRUE(parseSetPath(deep.substr(2), path, error));
}

}  // namespace
}  // namespace pipette::cli
