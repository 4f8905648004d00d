// The extra commands (Commands::Extras): each behaviour as a table of pipes over one record and
// what they give, the compile-time checks, and that the built-in set and Transform know nothing
// of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/internal/extra_command.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// The odd members each serve a case: "level" is present but null, unlike a name such as gone that
// is absent; "a.b" and "first name" can be reached only by quoting a path part; "tags" and "csv"
// hold duplicates; the sum of "big2" is 2^63, one more than an int64 holds. Changing a value here
// changes expected texts in many tables below.
constexpr std::string_view kRecord = R"({
  "ms": 1500, "level": null, "status": 200, "big": 18446744073709551615, "ratio": 0.25,
  "name": "Ann Lee", "email": "ann@example.org", "csv": "b,a,c,a",
  "user": {"name": "Ann", "tags": ["x", "y", "x"], "a.b": 7, "first name": "Ann"},
  "nums": [3, 1.5, -2], "big2": [9223372036854775807, 1], "words": ["pear", "fig"],
  "mixed": [1, "a"], "empty": [], "items": [{"id": 4}, {"id": 5}]
})";

// Parsed once, on first use, and then shared read-only by the tests.
const Value& record() {
  static const Value value = ReadJSONDataset(kRecord).value();
  return value;
}

// The outcome over the record, compiled against the extras; the evaluation's warnings follow
// as " | warning: ..." so that a table row says them too. A compile error is "compile: MESSAGE".
std::string run(std::string_view pipe) {
  const Compilation compiled = Compile(pipe, Commands::Extras());
  if (!compiled.ok()) {
    // The first error is the one reported. Warnings from compiling are passed over here and are
    // also absent from the text of a pipe that compiles, so a test about them has to look at the
    // Compilation itself.
    for (const Diagnostic& d : compiled.diagnostics) {
      if (d.severity == Severity::Error) return "compile: " + d.message;
    }
    return "compile: no error";
  }
  const Evaluation evaluation = compiled.pipe->Evaluate(record());
  std::string out = describe(evaluation.result);
  // Every warning is appended in the order recorded, so a row that does not spell out its warnings
  // fails when one appears.
  for (const Diagnostic& w : evaluation.warnings) out += " | warning: " + w.message;
  return out;
}

// A failing row does not stop the rows after it, and the pipe is printed to tell which one it was.
void expectTable(std::initializer_list<testing::PipeCase> cases) {
  for (const testing::PipeCase& c : cases) EXPECT_EQ(run(c.pipe), c.expected) << c.pipe;
}

// Every row of the extras' table runs a function (the table's own compile-time checks cannot test
// a function's address under every compiler).
TEST(Extras, EveryRowHasAFunction) {
  for (const ExtraCommand& row : extraCommands()) EXPECT_NE(row.function, nullptr) << row.name;
}

// A null member and an absent one both take the default, and the default keeps its own kind: 5
// arrives as an int64, not as text. In the last row tojson has already turned nil into the text
// "null", so there is nothing left to replace, and the lookup's warning stays because the default
// does not directly follow it.
TEST(Extras, DefaultStandsInForNilAndSilencesTheLookupBeforeIt) {
  expectTable({
      {"index:level | ?? unknown", "string unknown"},
      {"index:gone | ?? 5", "int64 5"},
      {"@user.gone.deeper | ?? \"n/a\"", "string n/a"},
      {"index:ms | ?? 5", "int64 1500"},
      {"index:name | ?? x", "string Ann Lee"},
      // Only the lookup just before the default is silenced.
      {"index:gone", "nil <nil> | warning: index not found: gone"},
      {"index:gone | tojson | ?? x", "string null | warning: index not found: gone"},
  });
}

// Integers and floats are compared by their exact values. 9007199254740993 is 2^53 + 1, which no
// double can hold; converting it would round it to 2^53 and make the row against
// 9007199254740992.0 false.
TEST(Extras, NumbersCompareByValueAcrossKinds) {
  expectTable({
      {"index:ms | >= 1000", "bool true"},
      {"index:ms | > 1500", "bool false"},
      {"index:ms | >= 1500.0", "bool true"},
      {"index:ms | < 1500.5", "bool true"},
      {"index:ratio | <= 0.25", "bool true"},
      {"index:ratio | > 0", "bool true"},
      {"static:9007199254740993 | > 9007199254740992.0", "bool true"},
      {"index:status | == 200", "bool true"},
      {"index:status | != 200", "bool false"},
      {"index:ms | tofloat | == 1500", "bool true"},
  });
  // Every width against a number, exactly: 2^64 - 1 is less than the float 2^64, which a
  // conversion to double would make equal.
  const Value widths = AnyMap{{"u", Value::Uint64(UINT64_MAX)},
                              {"i8", Value::Int8(-3)},
                              {"f32", Value::Float32(0.5f)},
                              {"nan", Value(std::nan(""))}};
  // These rows need values that the JSON record does not supply, such as an int8, a float32 and a
  // NaN. NaN equals nothing, so == and < give false and != gives true.
  for (const auto& [pipe, expected] : std::initializer_list<std::pair<std::string_view, bool>>{
           {"index:u | > 9223372036854775807", true},
           {"index:u | < 18446744073709551616.0", true},
           {"index:u | == 18446744073709551616.0", false},
           {"index:i8 | < 0", true},
           {"index:i8 | >= -3.5", false},  // -3.5 is the word - and a float: refused below
           {"index:f32 | == 0.5", true},
           {"index:nan | == 0", false},
           {"index:nan | != 0", true},
           {"index:nan | < 1", false},
       }) {
    const Compilation compiled = Compile(pipe, Commands::Extras());
    // This pipe does not compile, so there is nothing to evaluate and the flag in its row is not
    // looked at.
    if (pipe == "index:i8 | >= -3.5") {
      EXPECT_FALSE(compiled.ok());
      continue;
    }
    ASSERT_TRUE(compiled.ok()) << pipe;
    EXPECT_EQ(describe(compiled.pipe->Evaluate(widths).result),
              expected ? "bool true" : "bool false")
        << pipe;
  }
}

// "Ann Lee" is greater than "Ann" because it continues after the same prefix, and less than "ann"
// because the byte of A (65) is below that of a (97). Nil gives false for both > and <=, so one is
// not the negation of the other; only != holds.
TEST(Extras, TextsCompareByBytesAndNilIsUnordered) {
  expectTable({
      {"index:name | > Ann", "bool true"},
      {"index:name | < ann", "bool true"},
      {"index:name | == \"Ann Lee\"", "bool true"},
      {"index:level | > 1", "bool false"},
      {"index:level | <= 1", "bool false"},
      {"index:level | != 1", "bool true"},
  });
}

// When the refusal comes depends on what the compiler knows. A static number or the result of
// tostring has a known kind, so the mismatch is a compile error that can quote the argument. What
// index finds is known only from the record, so the same mismatch becomes an evaluation error that
// names kinds. A map has no order at all and gets the general message instead.
TEST(Extras, ANumberAgainstATextIsRefused) {
  expectTable({
      // Known kinds: refused when compiling.
      {"static:5 | >= abc", "compile: '>=' compares a number with the text 'abc'"},
      {"static:5 | == \"5\"",
       "compile: '==' compares a number with the text '5'; write the number without quotes"},
      {"index:name | tostring | < 3",
       "compile: '<' compares a text with the number 3; convert the text first (tonumber) or "
       "quote the number"},
      // Kinds known only when evaluating: an error.
      {"index:name | > 5",
       "error: >: cannot compare a text with a number; convert one first (tonumber, tostring)"},
      {"index:ms | > abc",
       "error: >: cannot compare a number with a text; convert one first (tonumber, tostring)"},
      {"index:user | > 5", "error: > is not a valid command for value of type map"},
  });
}

// A pipe can compile and still carry a diagnostic: here the outcome is ok and the list holds one
// warning. The size is asserted before the first element is read.
TEST(Extras, EqualsWithAQuotedArgumentAfterANumberWarns) {
  const Compilation compiled = Compile("static:200 | eq:\"200\"", Commands::Extras());
  ASSERT_TRUE(compiled.ok());
  ASSERT_EQ(compiled.diagnostics.size(), 1u);
  const Diagnostic& d = compiled.diagnostics[0];
  EXPECT_EQ(d.severity, Severity::Warning);
  EXPECT_EQ(d.message,
            "'eq' after a number reads a quoted argument as no number, so it is never equal; to "
            "compare numbers write '== 200'");
  // The fix must exist before it is applied. Applying it replaces the command together with its
  // argument, so eq:"200" becomes == 200 while the rest of the pipe keeps its text.
  ASSERT_TRUE(d.fix.has_value());
  EXPECT_EQ(ApplyFixes("static:200 | eq:\"200\"", compiled.diagnostics).value(),
            Value("static:200 | == 200"));
  // An unquoted number, or a value whose kind is not known, gives no warning.
  EXPECT_TRUE(Compile("static:200 | eq:200", Commands::Extras()).diagnostics.empty());
  EXPECT_TRUE(Compile("index:status | eq:\"200\"", Commands::Extras()).diagnostics.empty());
}

// The meaning of contains follows the value: a substring of a text, an element of a list, a key of
// a map. The empty text is contained in any text. By contrast startswith does not convert its
// input, so the integer 1500 is refused although its digits begin with 1.
TEST(Extras, TextTests) {
  expectTable({
      {"index:email | contains:example", "bool true"},
      {"index:email | contains:\"\"", "bool true"},
      {"index:email | contains:zzz", "bool false"},
      {"@user.tags | contains:y", "bool true"},
      {"index:csv | split:, | contains:c", "bool true"},
      {"index:user | contains:tags", "bool true"},
      {"index:email | startswith:\"ann@\"", "bool true"},
      {"index:email | startswith:example", "bool false"},
      {"index:email | endswith:\".org\"", "bool true"},
      {"index:ms | startswith:1",
       "error: startswith is not a valid command for value of type "
       "integer (1500)"},
  });
}

// The operator ~ searches anywhere in the text, while matches must cover all of it, which is why
// ann alone fails on the address. With a group in the pattern, regexfind gives the group and not
// the whole match: "example" without its @. Finding nothing is nil without a warning. Backslashes
// are escaped twice, once for C++ and once for the quoted pipe argument, so four in the source
// reach the pattern as one.
TEST(Extras, Patterns) {
  expectTable({
      {"index:email | ~ \"@example\\\\.(org|com)$\"", "bool true"},
      {"index:email | ~ \"^example\"", "bool false"},
      {"index:email | matches:\"[a-z]+@.*\"", "bool true"},
      {"index:email | matches:ann", "bool false"},
      {"index:email | regexfind:\"@([a-z]+)\"", "string example"},
      {"index:email | regexfind:\"[0-9]+\"", "nil <nil>"},
      {"index:name | regexreplace:\"(\\\\w+) (\\\\w+)\" \"\\\\2, \\\\1\"", "string Lee, Ann"},
      {"index:csv | regexreplace:a A", "string b,A,c,A"},
      // Empty matches: one before each character and one at the end, characters kept whole.
      {"static:\"é1\" | regexreplace:\"\" -", "string -é-1-"},
      {"static:abc | regexreplace:\"b*\" \"[\\\\0]\"", "string []a[b][]c[]"},
      // Bad patterns and replacements are refused when compiling, at the argument.
      {"index:email | ~ \"a(\"",
       "compile: '~': bad pattern: missing ): a( (byte 1 of the pattern)"},
      {"index:email | regexreplace:a \"\\\\1\"",
       "compile: 'regexreplace': bad replacement: Rewrite schema requests 1 matches, but the "
       "regexp only has 0 parenthesized subexpressions"},
  });
  // The position must cover the argument and not the command: the opening quote is at offset 16,
  // counted from zero, and the length of 4 includes both quotes around the two pattern characters.
  const Compilation bad = Compile("index:email | ~ \"a(\"", Commands::Extras());
  ASSERT_FALSE(bad.diagnostics.empty());
  EXPECT_EQ(bad.diagnostics[0].offset, 16u);
  EXPECT_EQ(bad.diagnostics[0].length, 4u);
}

// A numeric part is a zero-based list index, so tags.1 is "y". Any step that cannot be taken gives
// nil and one warning with the full path, whether the member is absent, the index is too large, or
// the value is a text with no members, as in name.first. A malformed path is instead refused when
// compiling.
TEST(Extras, PathsReadNestedMembersAndMissingPartsGiveNil) {
  expectTable({
      {"@user.name", "string Ann"},
      {"@:user.tags.1", "string y"},
      {"@items.1.id", "int64 5"},
      {"@user.\"a.b\"", "int64 7"},
      {"@user.\"first name\" | toupper", "string ANN"},
      {"index:csv | split:, | @2", "string c"},
      {"@nouser.name", "nil <nil> | warning: path not found: nouser.name"},
      {"@user.tags.9", "nil <nil> | warning: path not found: user.tags.9"},
      {"@name.first", "nil <nil> | warning: path not found: name.first"},
      {"@user..name", "compile: '@': bad path: empty part (byte 6)"},
      {"@user.,x", "compile: '@': bad path: quote a part holding ',' (byte 6)"},
  });
}

// Positions count from zero and negative ones from the end; they are quoted because a bare - is a
// command word. With three elements, -1 is the last and -4 is outside, which gives nil. Without
// sorting, unique keeps the first of each value in place: b,a,c,a becomes b,a,c. A total stays an
// integer while it can: 3 + 1.5 - 2 is the float 2.5, the sum of "big2" passes the int64 range and
// becomes a float, and an empty list gives the integer 0.
TEST(Extras, ListsAndMaps) {
  expectTable({
      {"index:csv | split:, | length", "int 4"},
      {"index:user | length", "int 4"},
      {"index:csv | split:, | join:\" + \"", "string b + a + c + a"},
      {"index:nums | join:;", "string 3;1.5;-2"},
      {"index:csv | split:, | tojson", "string [\"b\",\"a\",\"c\",\"a\"]"},
      {"index:items | tojson", "string [{\"id\":4},{\"id\":5}]"},
      {"index:csv | split:, | first", "string b"},
      {"index:nums | last", "int64 -2"},
      {"index:nums | nth:1", "float64 1.5"},
      {"index:nums | nth:\"-1\"", "int64 -2"},
      {"index:nums | nth:\"-4\"", "nil <nil>"},
      {"index:empty | first", "nil <nil>"},
      {"index:user | keys | tojson", "string [\"a.b\",\"first name\",\"name\",\"tags\"]"},
      {"@user.tags | sorted | tojson", "string [\"x\",\"x\",\"y\"]"},
      {"index:csv | split:, | sorted | unique | join:,", "string a,b,c"},
      {"index:csv | split:, | unique | join:,", "string b,a,c"},
      {"index:nums | sorted | tojson", "string [-2,1.5,3]"},
      {"index:nums | total", "float64 2.5"},
      {"index:items | values", "error: values is not a valid command for string"},
      {"index:big2 | total", "float64 9223372036854776000"},
      {"index:empty | total", "int64 0"},
      {"index:nums | minimum", "int64 -2"},
      {"index:nums | maximum", "int64 3"},
      {"index:words | maximum", "string pear"},
      {"index:mixed | maximum", "error: maximum: the elements must be all numbers or all texts"},
      {"index:mixed | total", "error: total: every element must be a number"},
      {"index:name | first",
       "error: first is not a valid command for value of type string (Ann "
       "Lee)"},
  });
}

// In a template a text goes in bare, a list as JSON, and a missing member as nothing plus a
// warning; doubled braces stand for single ones. For fields, the last part of each path names the
// result, so user.name becomes "name" and clashes with a plain name. A missing field keeps its key
// with null.
TEST(Extras, TemplatesAndChosenFields) {
  expectTable({
      {"format:\"{user.name} <{email}>\"", "string Ann <ann@example.org>"},
      {"format:\"{ms} ms, {{literal}}\"", "string 1500 ms, {literal}"},
      {"format:\"{user.tags}\"", "string [\"x\",\"y\",\"x\"]"},
      {"format:\"[{nothere}]\"", "string [] | warning: path not found: nothere"},
      {"format:\"{user.name\"",
       "compile: 'format': bad template: '{' without its '}' (write "
       "'{{' for one) (byte 1)"},
      {"fields:email,user.name | tojson",
       "string {\"email\":\"ann@example.org\",\"name\":\"Ann\"}"},
      {"fields:ms,gone | tojson",
       "string {\"gone\":null,\"ms\":1500} | warning: path not found: gone"},
      {"fields:name,user.name", "compile: 'fields': two fields are named 'name' (byte 6)"},
      // Each missing member is its own warning.
      {"fields:gone,lost | tojson",
       "string {\"gone\":null,\"lost\":null} | warning: path not found: gone | warning: path not "
       "found: lost"},
      {"format:\"{gone}{lost}\"",
       "string  | warning: path not found: gone | warning: path not found: lost"},
  });
}

// The built-in set and Transform know none of the extras, and scan as they always have.
TEST(Extras, TheBuiltInSetAndTransformAreUnchanged) {
  // Each of these pipes uses something that only the extras offer, and compiling without a command
  // set must refuse it.
  for (const std::string_view pipe :
       {"static:5 | >= 3", "index:nums | total", "@user.name", "static:a | contains:a"}) {
    EXPECT_FALSE(Compile(pipe).ok()) << pipe;
  }
  // The word join gets a message of its own here: it is recognised without the extras, but no kind
  // of value is served by it.
  const Compilation join = Compile("static:a | split:, | join");
  ASSERT_FALSE(join.ok());
  EXPECT_EQ(join.diagnostics[0].message, "'join' is served by no kind of value");
  Transformer t = NewTransformer(record().asAnyMap());
  // With the extras the same pipe gives "int 4", as in the table of lists above.
  EXPECT_EQ(describe(t.Transform("index:csv | split:, | length")), "error: invalid type");
  EXPECT_EQ(describe(t.Transform("static:a | ?? b")), describe(t.Transform("static:a | ? ? b")));
}

TEST(Extras, ANamedSetThatACallerExtends) {
  ASSERT_TRUE(Commands::Named("extras").has_value());
  ASSERT_TRUE(Commands::Named("builtin").has_value());
  EXPECT_FALSE(Commands::Named("other").has_value());
  Commands commands = Commands::Extras();
  // A word that the set already holds cannot be defined again. The refusal is an error result, and
  // the set remains usable for the definition that follows.
  EXPECT_FALSE(commands
                   .Define({.words = {"total"},
                            .function = [](const Value& v, auto) -> Result { return v; }})
                   .ok());
  // The handler reads its value as an int64 without checking, which holds because the command is
  // declared for integers alone.
  ASSERT_TRUE(commands
                  .Define({.words = {"twice"},
                           .kinds = Kinds::Integer(),
                           .function = [](const Value& v, auto) -> Result {
                             return Value::Int64(v.asInt64() * 2);
                           }})
                  .ok());
  // The caller's command feeds an extra one: 1500 doubled is 3000, and >= 3000 is then true.
  const Compilation compiled = Compile("index:ms | twice | >= 3000", commands);
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(describe(compiled.pipe->Evaluate(record()).result), "bool true");
  // The set as listed: the extras after the built-in commands, then the caller's.
  const std::vector<CommandInfo> listed = commands.List();
  // Asserted because the last element is read next, which an empty list does not have.
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.back().words.front(), "twice");
  // Without this flag the checks inside the loop would pass unnoticed if the command were not
  // listed at all.
  bool sawDefault = false;
  for (const CommandInfo& info : listed) {
    if (info.words.front() == "??") {
      sawDefault = true;
      EXPECT_TRUE(info.extra);
      EXPECT_FALSE(info.builtin);
      EXPECT_EQ(info.signature, "?? VALUE");
    }
  }
  EXPECT_TRUE(sawDefault);
}

}  // namespace
}  // namespace pipette::data
