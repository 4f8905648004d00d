// Error codes: the kind each failure carries beside its message, the same on Transform and on a
// compiled pipe; the codes of compile diagnostics; the byte offset of a JSON error; and byte
// offsets of a pipe turned into character offsets.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "pipette/data/commands.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::data {
namespace {

struct CodeCase {
  std::string_view pipe;
  ErrorCode code;
};

// A dataset with a key that is no string, which JSON text cannot hold.
AnyMap datasetWithIntegerKey() {
  return AnyMap{{Value(1), Value("one")}, {Value("text"), Value("abc")}};
}

TEST(ErrorCode, EachFailureCarriesItsCodeOnBothPaths) {
  const CodeCase cases[] = {
      {"static:7 | divide:0", ErrorCode::DivideByZero},
      {"static:7 | modulo:0", ErrorCode::DivideByZero},
      {"static:7.5 | divide:0", ErrorCode::DivideByZero},
      {"static:abc | strrepeat:2000000000", ErrorCode::ResultTooLarge},
      {R"(static:"{\"a\":" | fromjson)", ErrorCode::JsonSyntax},
      {"tojson", ErrorCode::JsonUnsupported},
      {"static:abc | not", ErrorCode::InvalidCommand},
      {"static:7 | prefix:a", ErrorCode::InvalidCommand},
      {"isnull | toupper", ErrorCode::InvalidCommand},
      {"static:a,b | split:, | toupper", ErrorCode::InvalidCommand},
      {"static:abc | tointeger", ErrorCode::InvalidNumber},
      {R"(static:"99999999999999999999" | tointeger)", ErrorCode::InvalidNumber},
      {"static:1e300 | tofloat | tointeger", ErrorCode::InvalidNumber},
      {"static:YWI | base64decode", ErrorCode::InvalidEncoding},
      {"static:%zz | url_decode", ErrorCode::InvalidEncoding},
      {"index:text | md5 | suffix:x", ErrorCode::None},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.pipe);
    Transformer t = NewTransformer(datasetWithIntegerKey());
    const Result transformed = t.Transform(c.pipe);
    EXPECT_EQ(transformed.code(), c.code) << transformed.message();
    EXPECT_EQ(transformed.ok(), c.code == ErrorCode::None);
    const Compilation compiled = Compile(c.pipe);
    ASSERT_TRUE(compiled.ok());
    const Evaluation e = compiled.pipe->Evaluate(Value(datasetWithIntegerKey()));
    EXPECT_EQ(e.code(), c.code) << e.message();
    EXPECT_EQ(e.message(), transformed.message());
    if (c.code == ErrorCode::None) continue;
    ASSERT_NE(transformed.error(), nullptr);
    EXPECT_EQ(transformed.error()->code, c.code);
    const std::optional<Diagnostic> d = e.error();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->code, c.code);
    EXPECT_EQ(d->message, transformed.message());
    EXPECT_EQ(d->command, e.failedCommand);
  }
}

// Pipes that compiling refuses fail on Transform, the path that accepts every text.
TEST(ErrorCode, TransformGivesTheCodesOfPipesThatDoNotCompile) {
  const CodeCase cases[] = {
      {"static:abc | prefix", ErrorCode::MissingArgument},
      {"static:7 | add", ErrorCode::MissingArgument},
      {"static:7 | equals", ErrorCode::MissingArgument},
      {"static:abc | wordwrap", ErrorCode::MissingArgument},
      {"index:a:b", ErrorCode::InvalidArgument},
      {"static:7 | join", ErrorCode::InvalidCommand},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.pipe);
    Transformer t = NewTransformer();
    const Result r = t.Transform(c.pipe);
    EXPECT_EQ(r.code(), c.code) << r.message();
  }
}

TEST(ErrorCode, CompileDiagnosticsCarryTheirCode) {
  struct Case {
    std::string_view pipe;
    Severity severity;
    ErrorCode code;
  };
  const Case cases[] = {
      {"static:Bob | strtolowr", Severity::Error, ErrorCode::UnknownCommand},
      {R"(static:"abc | toupper)", Severity::Error, ErrorCode::PipeSyntax},
      {"static:7 | add:-1", Severity::Error, ErrorCode::PipeSyntax},
      {std::string_view("static:a\0b", 10), Severity::Error, ErrorCode::PipeSyntax},
      {"static:a | prefix", Severity::Error, ErrorCode::MissingArgument},
      {"static:a | toupper:x", Severity::Error, ErrorCode::InvalidArgument},
      {"static:7 | add:x", Severity::Error, ErrorCode::InvalidArgument},
      {"static:a | join", Severity::Error, ErrorCode::InvalidCommand},
      {"static:a | strpad:5:x:lft", Severity::Warning, ErrorCode::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    const Compilation compiled = Compile(c.pipe);
    ASSERT_EQ(compiled.diagnostics.size(), 1u);
    EXPECT_EQ(compiled.diagnostics[0].severity, c.severity) << compiled.diagnostics[0].message;
    EXPECT_EQ(compiled.diagnostics[0].code, c.code) << compiled.diagnostics[0].message;
  }
}

// A failed lookup is a warning with its code, in the Transformer's list and on the evaluation.
TEST(ErrorCode, AFailedLookupIsAWarningWithItsCode) {
  Transformer t = NewTransformer();
  EXPECT_TRUE(t.Transform("index:missing | isnull").ok());
  ASSERT_EQ(t.errors().size(), 1u);
  EXPECT_EQ(t.errors()[0].code, ErrorCode::IndexNotFound);
  const Evaluation e = Compile("index:missing | isnull").pipe->Evaluate();
  ASSERT_EQ(e.warnings.size(), 1u);
  EXPECT_EQ(e.warnings[0].code, ErrorCode::IndexNotFound);
  EXPECT_EQ(e.warnings[0].severity, Severity::Warning);
  EXPECT_FALSE(e.error().has_value());
}

// A caller's command: a throw is CommandFailed; an error it returns keeps the code it was given,
// Other when it gave none. Definitions that Define refuses are InvalidDefinition.
TEST(ErrorCode, CallersCommandsAndDefinitions) {
  Commands commands;
  const auto define = [&commands](std::string word, CommandFunction function) {
    return commands.Define({.words = {std::move(word)}, .function = std::move(function)});
  };
  ASSERT_TRUE(define("boom", [](const Value&, std::span<const Value>) -> Result {
                throw std::runtime_error("no");
              }).ok());
  ASSERT_TRUE(define("bare", [](const Value&, std::span<const Value>) -> Result {
                return Error{"bare failure"};
              }).ok());
  ASSERT_TRUE(define("coded", [](const Value&, std::span<const Value>) -> Result {
                return Error{"bad digits", ErrorCode::InvalidNumber};
              }).ok());
  const CodeCase cases[] = {
      {"static:a | boom", ErrorCode::CommandFailed},
      {"static:a | bare", ErrorCode::Other},
      {"static:a | coded", ErrorCode::InvalidNumber},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.pipe);
    EXPECT_EQ(Compile(c.pipe, commands).pipe->Evaluate().code(), c.code);
  }
  EXPECT_EQ(define("boom", nullptr).code(), ErrorCode::InvalidDefinition);
  EXPECT_EQ(commands.Define({.words = {}}).code(), ErrorCode::InvalidDefinition);
}

TEST(ErrorCode, EvaluateMemberOfAPipeWithoutLeadingIndexIsAnInvalidArgument) {
  const Value member("a");
  const Evaluation e = Compile("static:a").pipe->EvaluateMember(&member);
  EXPECT_EQ(e.code(), ErrorCode::InvalidArgument);
  EXPECT_EQ(e.failedCommand, 0u);
}

// Fixes that cannot be applied are the caller's arguments that do not fit.
TEST(ErrorCode, ApplyFixesRefusesWithInvalidArgument) {
  Diagnostic past;
  past.fix = Fix{9, 1, "x"};
  Diagnostic first;
  first.fix = Fix{0, 2, "x"};
  Diagnostic overlapping;
  overlapping.fix = Fix{1, 2, "y"};
  const Diagnostic pastEnd[] = {past};
  const Diagnostic overlap[] = {first, overlapping};
  EXPECT_EQ(ApplyFixes("abc", pastEnd).code(), ErrorCode::InvalidArgument);
  EXPECT_EQ(ApplyFixes("abc", overlap).code(), ErrorCode::InvalidArgument);
  EXPECT_EQ(ApplyFixes("abc", overlap).message(), "fixes overlap at byte 1");
}

// The offset field of a JSON error is the offset its message names, in the caller's text.
TEST(ErrorCode, JsonErrorsCarryTheirOffset) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"a":})", 5, "json: invalid character '}' at offset 5"},
      {R"({"a": 1} x)", 9, "json: invalid character 'x' after top-level value at offset 9"},
      {"[1, 2", 5, "json: unexpected end of input at offset 5"},
      {"\"\xFF\" x", 4, "json: invalid character 'x' after top-level value at offset 4"},
      {"1e999", 0, "json: number out of range at offset 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result r = ReadJSON(c.text);
    ASSERT_NE(r.error(), nullptr);
    EXPECT_EQ(r.message(), c.message);
    EXPECT_EQ(r.code(), ErrorCode::JsonSyntax);
    EXPECT_EQ(r.error()->offset, c.offset);
  }
  const Result notObject = ReadJSONDataset("  [1]");
  EXPECT_EQ(notObject.code(), ErrorCode::JsonSyntax);
  EXPECT_EQ(notObject.error()->offset, 2u);
  EXPECT_EQ(Transformer(NewTransformer()).Transform("static:7 | divide:0").error()->offset, 0u);
}

TEST(ErrorCode, NamesAreStableSnakeCase) {
  EXPECT_EQ(to_string(ErrorCode::None), "none");
  EXPECT_EQ(to_string(ErrorCode::OutOfMemory), "out_of_memory");
  EXPECT_EQ(to_string(ErrorCode::JsonSyntax), "json_syntax");
  EXPECT_EQ(to_string(ErrorCode::InvalidDefinition), "invalid_definition");
  EXPECT_EQ(to_string(static_cast<ErrorCode>(200)), "unknown");
  // The numbers are part of the C API: they never change.
  EXPECT_EQ(static_cast<int>(ErrorCode::OutOfMemory), 2);
  EXPECT_EQ(static_cast<int>(ErrorCode::JsonSyntax), 4);
  EXPECT_EQ(static_cast<int>(ErrorCode::InvalidDefinition), 17);
}

TEST(CharacterOffset, CountsTheCharactersBeforeAByte) {
  struct Case {
    std::string_view text;
    std::size_t offset;
    std::size_t characters;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"", 5, 0},
      {"static:abc", 7, 7},
      {"static:é | nop", 12, 11},
      {"日本 | x", 3, 1},
      {"日本 | x", 1, 1},            // inside a character: that character counts
      {"\xFF\xFE | x", 2, 2},        // each invalid byte is a character
      {"\xE6\x97 | x", 2, 2},        // a cut sequence: each of its bytes
      {"a\xF0\x9F\x98\x80z", 6, 3},  // a four-byte character
      {"ab", 99, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(characterOffset(c.text, c.offset), c.characters);
  }
  // A diagnostic's span, in characters.
  const std::string_view pipe = "static:日本 | strtolowr";
  const Diagnostic d = Compile(pipe).diagnostics.at(0);
  EXPECT_EQ(characterOffset(pipe, d.offset), 12u);
  EXPECT_EQ(characterOffset(pipe, d.offset + d.length) - characterOffset(pipe, d.offset), 9u);
}

}  // namespace
}  // namespace pipette::data
