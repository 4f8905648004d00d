// Compiled pipes: what compiling refuses and where, what it accepts, and that evaluating a compiled
// pipe gives exactly what Transform gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipette/data/internal/command_table.hpp"
#include "pipette/data/internal/suggest.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/signature.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

// A diagnostic in one line: "error 13+9 #2: MESSAGE".
std::string describe(const Diagnostic& d) {
  // Offsets count bytes from 0 and commands count from 1. In "static:Bob | strtolowr" the first
  // command and the separator take 13 bytes, so the unknown word is at 13+9 in command #2. A fault
  // that belongs to no command, such as a zero byte, shows as #0.
  return std::string(to_string(d.severity)) + " " + std::to_string(d.offset) + "+" +
         std::to_string(d.length) + " #" + std::to_string(d.command) + ": " + d.message;
}

std::vector<std::string> diagnosticsOf(std::string_view pipe) {
  std::vector<std::string> out;
  // The loop binds to a data member of the temporary that Compile returns, which keeps the whole
  // temporary alive until the loop ends. An accessor returning a reference would not extend its
  // life in the same way.
  for (const Diagnostic& d : Compile(pipe).diagnostics) out.push_back(describe(d));
  return out;
}

// `expected` is the full list in text order, not a sample. `pipe` is a view so that a row can give
// its length explicitly and carry a zero byte inside the text.
struct DiagnosticCase {
  std::string_view pipe;
  std::vector<std::string> expected;
};

TEST(Compile, RefusesFaultyPipesWithTheirPlace) {
  const DiagnosticCase cases[] = {
      // Unknown words, with the closest known word when one is close.
      {"static:Bob | strtolowr",
       {"error 13+9 #2: unknown command 'strtolowr'; did you mean 'strtolower'?"}},
      {"static:abc | frobnicate", {"error 13+10 #2: unknown command 'frobnicate'"}},
      {"static:a | TOUPPER", {"error 11+7 #2: unknown command 'TOUPPER'; did you mean 'toupper'?"}},
      {"42", {"error 0+2 #1: unknown command '42'"}},
      {"\"quoted\"", {"error 0+8 #1: unknown command '\"quoted\"'"}},
      // A word run together with a keyword or a number is one unknown word.
      {"static:a | md55", {"error 11+4 #2: unknown command 'md55'; did you mean 'md5'?"}},
      {"static:a|md5x", {"error 9+4 #2: unknown command 'md5x'; did you mean 'md5'?"}},
      {"statics:x", {"error 0+7 #1: unknown command 'statics'; did you mean 'static'?"}},
      {"static:a | tolowercase", {"error 11+11 #2: unknown command 'tolowercase'"}},
      // ... and tokens run together where an argument stands are not one argument.
      {"index:address",
       {"error 6+7 #1: 'address' is not one argument: it reads as 'add' and 'ress'; quote it: "
        "\"address\""}},
      {"static:a | replace:a,b:c",
       {"error 19+3 #2: 'a,b' is not one argument: it reads as 'a', ',' and 'b'; quote it: "
        "\"a,b\""}},
      // Numbers carry no sign.
      {"static:5 | add:-3",
       {"error 15+2 #2: numbers carry no sign: '-3' reads as the word '-' and the number 3; to "
        "subtract 3, write 'subtract:3'"}},
      {"static:5 | subtract:-3",
       {"error 20+2 #2: numbers carry no sign: '-3' reads as the word '-' and the number 3; to "
        "add 3, write 'add:3'"}},
      {"static:5 | add:-9223372036854775808",
       {"error 15+20 #2: numbers carry no sign: '-9223372036854775808' reads as the word '-' and "
        "the number 9223372036854775808; 9223372036854775808 is past the largest integer, "
        "9223372036854775807"}},
      {"static:5 | multiply:+2",
       {"error 20+2 #2: numbers carry no sign: '+2' reads as the word '+' and the number 2; "
        "write '2'"}},
      {"static:5.5 | round:-1",
       {"error 19+2 #2: numbers carry no sign: '-1' reads as the word '-' and the number 1; "
        "quote it: \"-1\""}},
      // The number and the kinds of arguments.
      {"static:a | toupper:extra:args",
       {"error 19+10 #2: too many arguments for 'toupper' (it takes none)"}},
      {"static:abc | substr:1:2:3",
       {"error 24+1 #2: too many arguments for 'substr' (substr START [LENGTH])"}},
      {"prefix", {"error 0+6 #1: missing argument TEXT for 'prefix' (prefix TEXT)"}},
      {"static:a | replace:x",
       {"error 11+9 #2: missing argument REPLACEMENT for 'replace' (replace SEARCH REPLACEMENT)"}},
      {"index", {"error 0+5 #1: missing argument KEY for 'index' (index KEY)"}},
      {"static:a | substr:x", {"error 18+1 #2: START of 'substr' must be an integer, not 'x'"}},
      {"static:a | substr:1.5", {"error 18+3 #2: START of 'substr' must be an integer, not '1.5'"}},
      {"static:5 | multiply:abc",
       {"error 20+3 #2: FACTOR of 'multiply' must be a number, not 'abc'"}},
      {"static:5 | add:\"5\"", {"error 15+3 #2: ADDEND of 'add' must be a number, not '\"5\"'"}},
      {"static:1.5 | round:\"x\"",
       {"error 19+3 #2: PRECISION of 'round' must be a number, not '\"x\"'"}},
      {"isnull:x", {"error 7+1 #1: too many arguments for 'isnull' (it takes none)"}},
      // A command that no kind serves, an unterminated string, a zero byte.
      {"static:a | join", {"error 11+4 #2: 'join' is served by no kind of value"}},
      {"static:\"abc", {"error 7+4 #1: unterminated quoted string"}},
      {"static:a | prefix:\"x\\\"", {"error 18+4 #2: unterminated quoted string"}},
      {std::string_view("static:a\0b", 10),
       {"error 8+1 #0: zero byte in the pipe: nothing after it is read"}},
      // Every fault of the pipe, in the order of the text.
      {"frobnicate | static:\"x | md5:1",
       {"error 0+10 #1: unknown command 'frobnicate'",
        "error 20+10 #2: unterminated quoted string"}},
      {"toupper:x | tolowr",
       {"error 8+1 #1: too many arguments for 'toupper' (it takes none)",
        "error 12+6 #2: unknown command 'tolowr'; did you mean 'tolower'?"}},
  };
  for (const DiagnosticCase& c : cases) {
    EXPECT_EQ(diagnosticsOf(c.pipe), c.expected) << c.pipe;
    EXPECT_FALSE(Compile(c.pipe).ok()) << c.pipe;
  }
}

// An unknown choice is only a warning because the command still has a defined reading, and the
// test pins that reading as well as the message.
TEST(Compile, WarnsOfAChoiceItDoesNotKnowAndStillCompiles) {
  const Compilation c = Compile("static:a | strpad:5:x:lft");
  ASSERT_TRUE(c.ok());
  // An assertion that stops the test, since the next check reads element 0.
  ASSERT_EQ(c.diagnostics.size(), 1u);
  EXPECT_EQ(describe(c.diagnostics[0]),
            "warning 22+3 #2: 'lft' is not a TYPE of 'strpad' (left, right or both); it reads as "
            "right");
  // The compiled pipe carries the warnings itself, so they can still be read once the Compilation
  // is gone.
  EXPECT_EQ(c.pipe->warnings(), c.diagnostics);
  // "a" is padded to width 5 on the right, as the warning says; padding on the left would give
  // "xxxxa".
  EXPECT_EQ(c.pipe->Evaluate().result.value(), Value("axxxx"));
}

// An integer literal past the largest int64 is read as that largest, as Transform reads it; the
// compiled path says so where the command reads it as a number, and not where it reads its text.
TEST(Compile, WarnsOfAnIntegerLiteralOutOfRange) {
  const std::string warning = "integer literal out of range; read as 9223372036854775807";
  const struct {
    std::string_view pipe;
    std::vector<std::string> expected;
  } cases[] = {
      {"static:18446744073709551616 | tostring", {"warning 7+20 #1: " + warning}},
      {"static:1 | add:99999999999999999999", {"warning 15+20 #2: " + warning}},
      {"static:abcdef | substr:1:9223372036854775808", {"warning 25+19 #2: " + warning}},
      {"static:5 | equals:9223372036854775808:y:n", {"warning 18+19 #2: " + warning}},
      // The largest itself, with leading zeros too, is in range.
      {"static:9223372036854775807 | add:009223372036854775807", {}},
      // Read as text: static with more than one token, a key, a prefix; round's precision is
      // read as a float.
      {"static:18446744073709551616 x", {}},
      {"index:18446744073709551616", {}},
      {"static:a | prefix:18446744073709551616", {}},
      {"static:1.5 | round:18446744073709551616", {}},
  };
  for (const auto& c : cases) {
    const Compilation compiled = Compile(c.pipe);
    ASSERT_TRUE(compiled.ok()) << c.pipe;
    EXPECT_EQ(diagnosticsOf(c.pipe), c.expected) << c.pipe;
    EXPECT_EQ(compiled.pipe->warnings().size(), c.expected.size()) << c.pipe;
    // Transform reads it so too, and says nothing.
    Transformer t = NewTransformer();
    EXPECT_EQ(testing::describe(compiled.pipe->Evaluate().result),
              testing::describe(t.Transform(c.pipe)))
        << c.pipe;
  }
  EXPECT_EQ(Compile("static:18446744073709551616 | tostring").pipe->Evaluate().result.value(),
            Value("9223372036854775807"));
}

// The fixes of compiling's diagnostics, as data: each diagnostic's fix (or none), and the pipe
// with every fix applied, which compiles without a word.
TEST(Compile, GivesFixesThatMendThePipe) {
  const struct {
    std::string_view pipe;
    std::vector<std::optional<Fix>> fixes;  // per diagnostic, in order
    std::string_view fixed;                 // the pipe with them applied; empty: not all mend
  } cases[] = {
      {"static:Bob | strtolowr", {Fix{13, 9, "strtolower"}}, "static:Bob | strtolower"},
      {"static:a | md55 | TOUPPER",
       {Fix{11, 4, "md5"}, Fix{18, 7, "toupper"}},
       "static:a | md5 | toupper"},
      {"index:address", {Fix{6, 7, "\"address\""}}, "index:\"address\""},
      {"static:a | replace:a,b:c", {Fix{19, 3, "\"a,b\""}}, "static:a | replace:\"a,b\":c"},
      {"static:5 | add:-3", {Fix{11, 6, "subtract:3"}}, "static:5 | subtract:3"},
      {"static:5 | subtract:-3", {Fix{11, 11, "add:3"}}, "static:5 | add:3"},
      {"static:5 | +-3", {Fix{11, 3, "subtract:3"}}, "static:5 | subtract:3"},
      {"static:5 | multiply:+2", {Fix{20, 2, "2"}}, "static:5 | multiply:2"},
      {"static:5.5 | round:-1", {Fix{19, 2, "\"-1\""}}, "static:5.5 | round:\"-1\""},
      {"static:a | strpad:3:x:lft", {Fix{22, 3, "left"}}, "static:a | strpad:3:x:left"},
      {"static:a | strpad:3:x:sideways", {std::nullopt}, ""},
      {"static:18446744073709551616",
       {Fix{7, 20, "9223372036854775807"}},
       "static:9223372036854775807"},
      // What has no one fix.
      {"static:a | multiply:-2", {std::nullopt}, ""},
      // subtract:9223372036854775808 would read as one less than written.
      {"static:5 | add:-9223372036854775808", {std::nullopt}, ""},
      {"static:a | frobnicate", {std::nullopt}, ""},
      {"static:\"abc", {std::nullopt}, ""},
      {"toupper:x", {std::nullopt}, ""},
  };
  for (const auto& c : cases) {
    const Compilation compiled = Compile(c.pipe);
    std::vector<std::optional<Fix>> fixes;
    for (const Diagnostic& d : compiled.diagnostics) fixes.push_back(d.fix);
    EXPECT_EQ(fixes, c.fixes) << c.pipe;
    const Result fixed = ApplyFixes(c.pipe, compiled.diagnostics);
    ASSERT_TRUE(fixed.ok()) << c.pipe;
    if (c.fixed.empty()) continue;
    EXPECT_EQ(fixed.value(), Value(c.fixed)) << c.pipe;
    const Compilation again = Compile(c.fixed);
    EXPECT_TRUE(again.ok() && again.diagnostics.empty()) << c.fixed;
  }
}

TEST(ApplyFixes, AppliesEachFixInItsPlaceAndRefusesThoseThatOverlap) {
  const auto fixing = [](std::vector<Fix> fixes) {
    std::vector<Diagnostic> diagnostics;
    for (Fix& fix : fixes) diagnostics.emplace_back().fix = std::move(fix);
    diagnostics.emplace_back().message = "a diagnostic without a fix";
    const Result r = ApplyFixes("abcdef", diagnostics);
    return r.ok() ? std::string(r.value().asString()) : "error: " + std::string(r.message());
  };
  EXPECT_EQ(fixing({}), "abcdef");
  // In any order of the diagnostics; an insertion just after a replacement is no overlap, one
  // where a replacement begins is (before it or after it?).
  EXPECT_EQ(fixing({{4, 2, "EF"}, {0, 1, "A"}, {3, 0, "+"}, {2, 1, "C"}}), "AbC+dEF");
  EXPECT_EQ(fixing({{2, 0, "+"}, {2, 1, "C"}}), "error: fixes overlap at byte 2");
  EXPECT_EQ(fixing({{6, 0, "!"}, {0, 6, ""}}), "!");
  EXPECT_EQ(fixing({{1, 3, "x"}, {2, 1, "y"}}), "error: fixes overlap at byte 2");
  EXPECT_EQ(fixing({{3, 0, "x"}, {3, 0, "y"}}), "error: fixes overlap at byte 3");
  EXPECT_EQ(fixing({{5, 2, "x"}}), "error: fix out of the pipe at byte 5");
  EXPECT_EQ(fixing({{7, 0, "x"}}), "error: fix out of the pipe at byte 7");
}

// These are the near neighbours of the refused pipes. A signed number is fine after static and as
// a command of its own ("+2", "-1"), a lone "," is one argument where "a,b" is three tokens, and a
// command word such as md5 may stand as an argument. Stray separators and blank pipes compile too.
TEST(Compile, AcceptsPipesThatMeanWhatTheySay) {
  const std::string_view pipes[] = {
      "",
      "   ",
      "|",
      ":",
      "static:AtEst | strtolower | strtoupper | prefix:b | md5",
      ": static : a",
      "static a",
      "| static:a ||",
      "static:-5",  // static takes its tokens as free text
      "static:a,b | prefix:\"x\"",
      "static:\"say \\\"hi\\\"\"",
      "index:\"address\"",
      "index:name | tolower",
      "dataset:n | add:1 | +2 | -1 | *3 | /2 | %4",
      "static:5 | ?5:yes:no",
      "static:7 | equals:abc",
      "static:ab | strpad:5:\"-\":left",
      "static:ab | strpad:5:x:both",
      "static:abc | substr:1:1 | wordwrap:2:\"<br>\"",
      "static:1234.5 | round:\"-2\"",
      "static:1.5 | round",
      "static:a | prefix:md5",
      "static:a | split:,",
      "static | empty:yes:no",
      "isnull | not | tojson",
  };
  // The empty list rules out warnings as well as errors, which ok() alone would let pass.
  for (const std::string_view pipe : pipes) {
    EXPECT_EQ(diagnosticsOf(pipe), std::vector<std::string>{}) << pipe;
    EXPECT_TRUE(Compile(pipe).ok()) << pipe;
  }
}

// The outcome of Transform and of the compiled pipe must be the same for every pipe that
// compiles: result, message and recorded lookups.
// `pipe`, compiled, evaluates over `data` (the value of `dataset`) as Transform does: the same
// result or error, and its warnings the lookups that Transform records.
void expectAsTransform(const Pipe& compiled, std::string_view pipe, const AnyMap& dataset,
                       const Value& data) {
  Transformer t = NewTransformer(dataset);
  const Result expected = t.Transform(pipe);
  const Evaluation got = compiled.Evaluate(data);
  EXPECT_EQ(testing::describe(got.result), testing::describe(expected));
  std::vector<std::string> lookups;
  for (const Diagnostic& w : got.warnings) lookups.push_back(w.message);
  std::vector<std::string> recorded;
  for (const Error& e : t.errors()) recorded.push_back(e.message);
  EXPECT_EQ(lookups, recorded);
  EXPECT_EQ(got.error().has_value(), !got.ok());
}

TEST(CompiledPipe, EvaluatesExactlyAsTransform) {
  const AnyMap dataset = {{"name", "AtEst"},
                          {"n", Value::Uint8(200)},
                          {"tags", Strings{"a", "b"}},
                          {"list", List{1, nullptr, "x"}},
                          {"user", Map{{"id", 7}, {"name", "Ann"}}}};
  const std::string_view pipes[] = {
      "",
      "index:name | strtolower | prefix:b | md5",
      "index:n | add:1",
      "index:missing | isnull",
      "index:missing | index:other",
      "index:tags | index:1",
      "index:tags | index:z",
      "index:tags | index:5",
      "index:list | index:1",
      "index:list | index:2 | toupper",
      "index:user | index:name",
      "index:user",
      "index:user | tojson",
      "tojson",
      "index:name | divide:2",
      "static:7 | divide:0",
      "static:\"[1,[2,3]]\" | fromjson | index:1 | index:0",
      "static:\"x,y\" | split:\",\" | toupper",
      "static:\"x,y\" | split:\",\"",
      "index:list",
      "static:-5",
      "static:4.5 | round | tointeger | char",
      "isnull | tostring | length",
  };
  const Value data(dataset);
  for (const std::string_view pipe : pipes) {
    SCOPED_TRACE(pipe);
    const Compilation compiled = Compile(pipe);
    ASSERT_TRUE(compiled.ok());
    expectAsTransform(*compiled.pipe, pipe, dataset, data);
  }
}

// Every built-in command word, synonyms too, with arguments of every shape (numbers of each kind
// and at the edges of the integer range, words, quoted strings with and without escapes, bytes
// that are no UTF-8, several escaped strings, more arguments than fit in place) over a value of
// every kind and width: wherever the pipe compiles, the arguments the compiled pipe
// read once give what Transform's reading at each call gives, result, message and lookups.
TEST(CompiledPipe, ReadsEveryCommandsArgumentsAsTransformDoes) {
  const AnyMap dataset = {{"s", "a\"b c"},
                          {"e", ""},
                          {"i", 5},
                          {"f", 2.5},
                          {"b", true},
                          {"z", nullptr},
                          {"m", AnyMap{{"k", 1}}},
                          {"l", List{1, "x", nullptr}},
                          {"t", Strings{"a", "bc"}},
                          {"u", Value::Uint64(18446744073709551615ULL)},
                          {"n", Value::Int64(INT64_MIN)},
                          {"g", Value::Float32(1.5f)},
                          {"w", "\xff\xc3\xa9x\xe2\x82"},
                          {"k", Value::Int8(-3)},
                          {"mm", Map{{"a", 1}}}};
  const std::string_view values[] = {"s", "e", "i", "f", "b", "z", "m", "l",
                                     "t", "u", "n", "g", "w", "k", "mm"};
  const std::string_view argumentLists[] = {
      "",
      ":1",
      ":-2",
      ":2.5",
      ":0",
      ":true",
      ":left",
      ":\"a\\\"b\"",
      ":\"\\\"\":\"x\\\\y\"",
      ":3:\"\\\"\":both",
      ":1:2",
      ":\"\":\"\\\"yes\":\"no\\\"\"",
      ":\"a b\":\"\\\"x\\\"\"",
      ":\"a\\\"1\":\"b\\\"2\":\"c\\\"3\":\"d\\\"4\":\"e\\\"5\":\"f\\\"6\"",
      ":9223372036854775807",
      ":9223372036854775808",
      ":18446744073709551616",
      ":007",
      ":1e3",
      ":1.0",
      ":\"5\"",
      ":\"\\\\\"",
      ":\"\xc3\xa9\"",
      ":0:0",
      ":1:9223372036854775807",
      ":9223372036854775807:9223372036854775807",
      ":\"\xff\"",
      ":1.7976931348623157e308",
      ":0.000001",
      ":2:\"\"",
      ":\"\":2",
      ":true:false",
      ":a:b:c:d",
      ":\"a\"b",
      ":-",
      ":4294967296",
      ":255",
      ":256",
      ":65536",
      ":\"\\\\\\\"\"",
  };
  const Value data(dataset);
  std::size_t compared = 0;
  for (const BuiltinCommand& row : builtinCommands()) {
    if (row.role != CommandRole::Functions || row.words.empty()) continue;
    for (const std::string_view word : row.words) {
      for (const std::string_view value : values) {
        for (const std::string_view arguments : argumentLists) {
          const std::string pipe =
              "index:" + std::string(value) + " | " + std::string(word) + std::string(arguments);
          const Compilation compiled = Compile(pipe);
          if (!compiled.ok()) continue;
          SCOPED_TRACE(pipe);
          expectAsTransform(*compiled.pipe, pipe, dataset, data);
          ++compared;
        }
      }
    }
  }
  // The table above reaches the commands: most of its pipes compile.
  EXPECT_GT(compared, builtinCommands().size());
}

TEST(CompiledPipe, NamesTheCommandThatFailedAndThoseThatMissed) {
  const Pipe pipe = *Compile("index:a | isnull | static:7 | index:b").pipe;
  const Evaluation e = pipe.Evaluate();
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.result.message(), "invalid index command");
  ASSERT_TRUE(e.error().has_value());
  EXPECT_EQ(describe(*e.error()), "error 30+7 #4: invalid index command");
  ASSERT_EQ(e.warnings.size(), 1u);
  EXPECT_EQ(describe(e.warnings[0]), "warning 0+7 #1: index not found: a");
  EXPECT_EQ(pipe.commandCount(), 4u);
  EXPECT_EQ(pipe.commandSpan(3), (std::pair<std::size_t, std::size_t>{19, 8}));
  EXPECT_EQ(pipe.commandSpan(5), (std::pair<std::size_t, std::size_t>{0, 0}));
}

TEST(CompiledPipe, EachEvaluationHasItsOwnWarningsAndTheTextIsItsOwn) {
  std::string text = "index:missing | isnull";
  const Pipe pipe = *Compile(text).pipe;
  // Overwrites the characters with a text of the same size, so a pipe that kept a view of the
  // caller's string would now read a row of x's.
  text.assign(text.size(), 'x');
  // Repeated because warnings kept in the shared pipe would pile up, giving two in the second
  // round and three in the third.
  for (int i = 0; i < 3; ++i) {
    const Evaluation e = pipe.Evaluate();
    EXPECT_EQ(e.result.value(), Value(true));
    ASSERT_EQ(e.warnings.size(), 1u);
    EXPECT_EQ(e.warnings[0].message, "index not found: missing");
  }
  EXPECT_EQ(pipe.text(), "index:missing | isnull");
  const Pipe copy = pipe;  // NOLINT: a copy shares the compiled form
  EXPECT_EQ(copy.Evaluate().result.value(), Value(true));
}

// A pipe moved from, out of a variable or out of a compilation, reads as the empty pipe.
TEST(CompiledPipe, AMovedFromPipeIsTheEmptyPipe) {
  Compilation c = Compile("index:name | toupper");
  Pipe moved = *Compile("static:a | md5").pipe;
  Pipe assigned = *Compile("static:b").pipe;
  const Pipe fromCompilation = std::move(*c.pipe);
  const Pipe to = std::move(moved);
  assigned = std::move(*Compile("static:c").pipe);
  const Value dataset(AnyMap{{"name", "ab"}});
  for (const Pipe* empty : {&*c.pipe, &moved}) {
    EXPECT_EQ(empty->text(), "");
    EXPECT_EQ(empty->commandCount(), 0u);
    EXPECT_EQ(empty->commandSpan(1), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_TRUE(empty->warnings().empty());
    EXPECT_FALSE(empty->leadingIndexKey().has_value());
    const Evaluation e = empty->Evaluate(dataset);
    EXPECT_EQ(e.result.value(), dataset);
    EXPECT_FALSE(e.error().has_value());
    EXPECT_EQ(empty->Evaluate().result.value(), Value(AnyMap{}));
  }
  EXPECT_EQ(fromCompilation.Evaluate(dataset).result.value(), Value("AB"));
  EXPECT_EQ(to.Evaluate().result.value(), Value("0cc175b9c0f1b6a831c399e269772661"));
  EXPECT_EQ(assigned.Evaluate().result.value(), Value("c"));
}

// Evaluating over the one member the first lookup reads gives what evaluating over the whole map
// gives; a pipe that begins with no lookup is refused with an error rather than run.
TEST(CompiledPipe, EvaluatesOverTheMemberItsFirstLookupReads) {
  const Value name("AtEst");
  const Value dataset(AnyMap{{"name", name}});
  for (const std::string_view text : {"index:name | toupper", "index:gone | isnull | not"}) {
    SCOPED_TRACE(text);
    const Pipe pipe = *Compile(text).pipe;
    ASSERT_TRUE(pipe.leadingIndexKey().has_value());
    const bool present = *pipe.leadingIndexKey() == "name";
    const Evaluation whole = pipe.Evaluate(dataset);
    const Evaluation member = pipe.EvaluateMember(present ? &name : nullptr);
    EXPECT_EQ(member.result.value(), whole.result.value());
    EXPECT_EQ(member.warnings, whole.warnings);
  }
  for (const std::string_view text : {"static:a | index:a", "", "isnull"}) {
    SCOPED_TRACE(text);
    const Evaluation e = Compile(text).pipe->EvaluateMember(&name);
    EXPECT_EQ(e.result.message(), "EvaluateMember of a pipe that does not begin with index");
    ASSERT_TRUE(e.error().has_value());
    EXPECT_EQ(e.error()->message, e.result.message());
  }
}

TEST(CompiledPipe, EvaluatesOverDatasetsOfOtherKinds) {
  // The same key text "0" is a position in a Strings value and a key in a Map. A plain integer has
  // neither, so the lookup fails.
  const Pipe pipe = *Compile("index:0 | toupper").pipe;
  EXPECT_EQ(pipe.Evaluate(Value(Strings{"a", "b"})).result.value(), Value("A"));
  EXPECT_EQ(pipe.Evaluate(Value(Map{{"0", "z"}})).result.value(), Value("Z"));
  EXPECT_EQ(pipe.Evaluate(Value(5)).result.message(), "invalid index command");
}

// An empty result means no word is close enough. Case is ignored, or "TOUPPER" would differ from
// "toupper" in all seven letters. "tolowercase" is four letters longer than "tolower", which is
// too far.
TEST(Suggest, FindsTheClosestWordOnlyWhenItIsClose) {
  const std::string_view words[] = {"tolower", "toupper", "strtolower", "md5", "static", "index"};
  const struct {
    std::string_view typed;
    std::string_view expected;
  } cases[] = {
      {"strtolowr", "strtolower"},
      {"TOUPPER", "toupper"},
      {"md55", "md5"},
      {"statics", "static"},
      {"indxe", "index"},
      {"frobnicate", ""},
      {"x", ""},
      {"tolowercase", ""},
      {"md", "md5"},
  };
  for (const auto& c : cases) EXPECT_EQ(closestWord(c.typed, words), c.expected) << c.typed;
  // Two neighbouring letters swapped count as one edit, so "ab" to "ba" and "cd" to "dc" make 2;
  // without swaps the distance would be 3.
  EXPECT_EQ(editDistance("abcd", "badc", 5), 2u);
  EXPECT_EQ(editDistance("kitten", "sitting", 5), 3u);
  EXPECT_EQ(editDistance("kitten", "sitting", 2), 3u);  // gave up past the limit
  EXPECT_EQ(editDistance("", "abc", 5), 3u);
  // Words longer than the rows kept on the stack, with their edits far from the start.
  const std::string longWord = std::string(90, 'a') + "bcd" + std::string(20, 'e');
  // "bcd" to "cbd" is a single swap after 90 equal letters.
  EXPECT_EQ(editDistance(longWord, std::string(90, 'a') + "cbd" + std::string(20, 'e'), 3), 1u);
  // One "a" inserted before "bcd" and one "e" removed from the end make 2.
  EXPECT_EQ(editDistance(longWord, std::string(91, 'a') + "bcd" + std::string(19, 'e'), 3), 2u);
  // Removing "bcd" takes 3 edits. A distance equal to the limit is still reported exactly.
  EXPECT_EQ(editDistance(longWord, std::string(90, 'a') + std::string(20, 'e'), 3), 3u);
  // 23 letters differ, but the answer is one more than the limit of 3, as with "kitten" and the
  // limit of 2.
  EXPECT_EQ(editDistance(longWord, std::string(113, 'a'), 3), 4u);
}

// The index answers as the comparison with every word does, on a vocabulary of words of every
// size up to well past the indexed ones (mixed case, near neighbours, words that repeat) and on
// typed words made from them by up to four edits, and on others.
TEST(Suggest, TheIndexSuggestsWhatComparingWithEveryWordSuggests) {
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t below) {
    state = state * 6364136223846793005U + 1442695040888963407U;
    return (state >> 33) % below;
  };
  const auto letter = [&next] { return static_cast<char>("abcdeABxyz_9"[next(12)]); };
  std::deque<std::string> texts;
  std::vector<std::string_view> words;
  for (int i = 0; i < 900; ++i) {
    std::string word;
    const std::size_t size = 1 + next(i % 10 == 0 ? 30 : 12);
    for (std::size_t j = 0; j < size; ++j) word += letter();
    words.push_back(texts.emplace_back(std::move(word)));
  }
  // A word again in other case, as far from every typed word as the first: the first wins.
  std::string again(words[5]);
  for (char& c : again) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  words.push_back(texts.emplace_back(std::move(again)));
  std::vector<std::string> typed = {"", "a", "ab", std::string(40, 'a'), "zzzzzzzz"};
  for (int i = 0; i < 3000; ++i) {
    std::string t(words[next(words.size())]);
    for (std::uint64_t edits = next(5); edits > 0; --edits) {
      const std::size_t at = t.empty() ? 0 : next(t.size());
      switch (next(4)) {
        case 0:
          t.insert(at, 1, letter());
          break;
        case 1:
          if (!t.empty()) t.erase(at, 1);
          break;
        case 2:
          if (!t.empty()) t[at] = letter();
          break;
        default:
          if (at + 1 < t.size()) std::swap(t[at], t[at + 1]);
      }
    }
    typed.push_back(std::move(t));
  }
  const WordSuggester indexed(words, 0);
  const WordSuggester unindexed(words, words.size() + 1);
  std::size_t suggested = 0;
  for (const std::string& t : typed) {
    const std::string_view expected = closestWord(t, words);
    EXPECT_EQ(indexed.closest(t).data(), expected.data()) << t;
    EXPECT_EQ(unindexed.closest(t).data(), expected.data()) << t;
    if (!expected.empty()) ++suggested;
  }
  EXPECT_GT(suggested, typed.size() / 2);  // the cases do reach the index's answers
}

TEST(Signature, WritesOptionalAndFreeArguments) {
  // The third field marks an argument as optional; START leaves it out and is therefore required.
  const Argument substr[] = {{"START", ArgKind::Integer}, {"LENGTH", ArgKind::Integer, true}};
  const Argument free[] = {{"TEXT", ArgKind::FreeText, true}};
  EXPECT_EQ(signatureText("substr", substr), "substr START [LENGTH]");
  // Square brackets mark an optional argument and the dots mark free text, which may span many
  // arguments.
  EXPECT_EQ(signatureText("static", free), "static [TEXT...]");
  EXPECT_EQ(signatureText("md5", {}), "md5");
  // Only START must be given, while both count towards the maximum, so substr takes one or two
  // arguments.
  EXPECT_EQ(requiredArguments(substr), 1u);
  EXPECT_EQ(maximumArguments(substr), 2u);
  // Free text has no upper bound, so a check for too many arguments can never trip on it.
  EXPECT_EQ(maximumArguments(free), SIZE_MAX);
}

}  // namespace
}  // namespace pipette::data
