// Command sets with a caller's commands: what a definition may not do, how compiling checks and
// scans the caller's words, and how their functions are called.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::describe;

// The current value and arguments a function saw, as one text: "string abc [int64 3, string x]".
std::string seen(const Value& current, std::span<const Value> arguments) {
  // The kind is written beside the text because the text alone can't tell int64 3 from the string
  // 3.
  std::string out = std::string(to_string(current.kind())) + " " + to_string(current) + " [";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // No separator goes before the first argument, and an empty span leaves "[]", which is what
    // the md5hex cases expect.
    if (i > 0) out += ", ";
    out += std::string(to_string(arguments[i].kind())) + " " + to_string(arguments[i]);
  }
  return out + "]";
}

// The result is a string whatever kind came in, so describe() writes two kinds in a row. In
// "string string abc []" the first is the result's kind and the second is the kind the function
// saw.
Result echo(const Value& current, std::span<const Value> arguments) {
  return Value(seen(current, arguments));
}

// A set with: shout (string, no arguments), describe (every kind, an integer, an optional
// number and an optional text), md5hex (string), rest (string, a word then free text).
Commands sampleCommands() {
  Commands commands;
  // A refused definition is reported as a non-fatal failure with its message, and the remaining
  // commands are still defined.
  const auto define = [&commands](CommandDefinition definition) {
    const Result r = commands.Define(std::move(definition));
    EXPECT_TRUE(r.ok()) << r.message();
  };
  // The order of these four definitions matters: ListsBuiltinAndCallersCommands finds them by
  // their distance from the end of the list, with shout fourth from last and rest last.
  define({.words = {"shout"},
          .kinds = Kinds::String(),
          .function = [](const Value& current, std::span<const Value>) -> Result {
            // The kind isn't checked here, because .kinds lets only strings through: "static:5 |
            // shout" ends in an error without this function being called.
            return Value(std::string(current.asString()) + "!");
          }});
  // With .kinds left out the command serves every kind, so it can run on the dataset itself or on
  // an integer. The required argument has to come before the optional ones.
  define({.words = {"describe", "desc"},
          .arguments = {{"COUNT", ArgKind::Integer},
                        {"SCALE", ArgKind::Number, true},
                        {"LABEL", ArgKind::Literal, true}},
          .function = echo,
          .summary = "what the command saw"});
  // The word begins with the built-in word md5 on purpose, so that a scanner stopping at the
  // shorter word would be noticed.
  define({.words = {"md5hex"}, .kinds = Kinds::String(), .function = echo});
  // Free text takes whatever is left of the arguments, so it can stand only in the last place.
  define({.words = {"rest"},
          .kinds = Kinds::String(),
          .arguments = {{"FIRST", ArgKind::Word}, {"TEXT", ArgKind::FreeText, true}},
          .function = echo});
  return commands;
}

// Runs `pipe` against `commands` and puts either outcome into one text, so a table can mix compile
// errors with results. A nil dataset is replaced by an empty map, which is why "describe:3" with
// no static before it sees "anymap map[]".
std::string runWith(const Commands& commands, std::string_view pipe, const Value& dataset = {}) {
  const Compilation c = Compile(pipe, commands);
  // Only the first diagnostic is returned. Warnings alone leave ok() true, so a pipe that has them
  // is still evaluated and they don't show in this text.
  if (!c.ok()) return "compile: " + c.diagnostics.front().message;
  return describe(c.pipe->Evaluate(dataset.isNil() ? Value(AnyMap{}) : dataset).result);
}

TEST(Commands, RefusesDefinitionsThatWouldBreakTheLanguage) {
  // Each case but one gets this function, so that it is refused for its word, kinds or arguments
  // and not for a missing function.
  const auto noop = [](const Value&, std::span<const Value>) -> Result { return Value(); };
  const struct {
    CommandDefinition definition;
    std::string error;
  } cases[] = {
      {{.words = {}, .function = noop}, "a command needs at least one word"},
      {{.words = {""}, .function = noop}, "a command word must not be empty"},
      {{.words = {"md5"}, .function = noop}, "command word 'md5' is already defined"},
      {{.words = {"upper"}, .function = noop}, "command word 'upper' is already defined"},
      {{.words = {"a b"}, .function = noop},
       "command word 'a b' may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
      {{.words = {"a|b"}, .function = noop},
       "command word 'a|b' may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
      {{.words = {"a:b"}, .function = noop},
       "command word 'a:b' may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
      {{.words = {"a\"b"}, .function = noop},
       "command word 'a\"b' may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
      {{.words = {"caf\xc3\xa9"}, .function = noop},
       "command word 'caf\xc3\xa9' may hold only printable ASCII other than '|', ':', '\"' and "
       "'\\'"},
      {{.words = {"5x"}, .function = noop}, "command word '5x' must begin with a letter or '_'"},
      {{.words = {"+5"}, .function = noop}, "command word '+5' must begin with a letter or '_'"},
      {{.words = {"x", "x"}, .function = noop}, "command word 'x' is given twice"},
      {{.words = {"x"}}, "command 'x' has no function"},
      {{.words = {"x"}, .kinds = Kinds(), .function = noop}, "command 'x' serves no kind of value"},
      {{.words = {"x"},
        .arguments = {{"A", ArgKind::Text, true}, {"B", ArgKind::Text}},
        .function = noop},
       "command 'x': required argument B follows an optional one"},
      {{.words = {"x"},
        .arguments = {{"A", ArgKind::FreeText}, {"B", ArgKind::Text}},
        .function = noop},
       "command 'x': argument A takes free text, so it must be the last"},
      {{.words = {"x"}, .arguments = {{"", ArgKind::Text}}, .function = noop},
       "command 'x': an argument must have a name"},
      // What no enumerator names: a function would see fewer arguments than its signature has,
      // or the command would serve nothing.
      {{.words = {"x"}, .arguments = {{"A", static_cast<ArgKind>(200)}}, .function = noop},
       "command 'x': argument A has an unknown kind"},
      {{.words = {"x"}, .kinds = Kinds::Of({static_cast<Kind>(25)}), .function = noop},
       "command 'x' serves no kind of value"},
      // A word is named with the bytes that would not show escaped, and a long one cut.
      {{.words = {std::string("a\0b\n", 4)}, .function = noop},
       "command word 'a\\x00b\\n' may hold only printable ASCII other than '|', ':', '\"' and "
       "'\\'"},
      {{.words = {"a\\b"}, .function = noop},
       "command word 'a\\\\b' may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
      {{.words = {"x" + std::string(2000, ' ')}, .function = noop},
       "command word 'x" + std::string(1023, ' ') +
           "'... (2001 bytes) may hold only printable ASCII other than '|', ':', '\"' and '\\'"},
  };
  // One set serves all the cases. Many of them reuse the word x, which works only because each
  // definition is refused: had one been taken, the later ones would report x as already defined.
  Commands commands = sampleCommands();
  for (const auto& c : cases) {
    EXPECT_EQ(commands.Define(c.definition).message(), c.error);
  }
  // A word of the caller's own is taken too, and a refused definition changes nothing.
  EXPECT_EQ(commands.Define({.words = {"unheard", "shout"}, .function = noop}).message(),
            "command word 'shout' is already defined");
  // The refused definition listed "unheard" before the clashing "shout". That it is still unknown
  // shows that the words are taken together or not at all.
  EXPECT_EQ(runWith(commands, "static:a | unheard"), "compile: unknown command 'unheard'");
}

TEST(Commands, CallersCommandsRunFirstInTheMiddleAndLast) {
  // The cases also show how arguments arrive. A Number keeps the literal's own kind (2.5 is a
  // float64, 2 an int64), and a Literal does the same, so the label 7 is an int64 and not a
  // string. Free text drops spaces outside quotes and keeps those inside: a b "c d" 5 becomes "abc
  // d5".
  const Commands commands = sampleCommands();
  const testing::PipeCase cases[] = {
      {"static:abc | shout", "string abc!"},
      {"static:abc | shout | toupper | shout", "string ABC!!"},
      {"describe:3", "string anymap map[] [int64 3]"},
      {"static:x | describe:3:2.5:abc | toupper",
       "string STRING X [INT64 3, FLOAT64 2.5, STRING ABC]"},
      {"static:x | desc:3:2:7", "string string x [int64 3, int64 2, int64 7]"},
      {"static:x | desc:3:2:\"a b\"", "string string x [int64 3, int64 2, string a b]"},
      {"static:7 | describe:1", "string int64 7 [int64 1]"},
      {"static:x | rest:go:a b \"c d\" 5", "string string x [string go, string abc d5]"},
      {"static:x | rest:go", "string string x [string go]"},
      // A caller's command on a kind it does not serve is refused like a built-in one.
      {"static:5 | shout", "error: shout is not a valid command for value of type integer (5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(runWith(commands, c.pipe), c.expected) << c.pipe;
}

TEST(Commands, CompilingChecksTheCallersSignaturesAndSuggestsTheirWords) {
  // These pipes all stop at compile time, so no function is called. The suggestions must draw on
  // the caller's words, since shout and describe aren't built in.
  const Commands commands = sampleCommands();
  const testing::PipeCase cases[] = {
      {"static:a | shout:loud", "compile: too many arguments for 'shout' (it takes none)"},
      {"static:a | describe",
       "compile: missing argument COUNT for 'describe' (describe COUNT [SCALE] [LABEL])"},
      {"static:a | describe:x", "compile: COUNT of 'describe' must be an integer, not 'x'"},
      {"static:a | describe:1:y", "compile: SCALE of 'describe' must be a number, not 'y'"},
      {"static:a | shuot", "compile: unknown command 'shuot'; did you mean 'shout'?"},
      {"static:a | describ:1", "compile: unknown command 'describ'; did you mean 'describe'?"},
  };
  for (const auto& c : cases) EXPECT_EQ(runWith(commands, c.pipe), c.expected) << c.pipe;
  // A caller's command gets an int64 for an integer literal of any kind of number, so one out of
  // range is warned of, and handed over as the largest int64; its text stays text.
  const Compilation c =
      Compile("static:a | describe:1:99999999999999999999:99999999999999999999", commands);
  // The size is asserted before the diagnostics are indexed. A literal out of range is only a
  // warning, so compiling still succeeds.
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c.diagnostics.size(), 2u);
  EXPECT_EQ(c.diagnostics[0].message, "integer literal out of range; read as 9223372036854775807");
  // Offsets count bytes from 0: "static:a | describe:1:" is 22 bytes long, so the first literal
  // starts at 22. Its 20 digits and a colon put the second at 43.
  EXPECT_EQ(c.diagnostics[0].offset, 22u);
  EXPECT_EQ(c.diagnostics[1].offset, 43u);
  EXPECT_EQ(describe(c.pipe->Evaluate().result),
            "string string a [int64 1, int64 9223372036854775807, int64 9223372036854775807]");
  // FIRST is a Word, so the digits are never read as a number and there is no range to exceed.
  EXPECT_TRUE(Compile("static:a | rest:99999999999999999999", commands).diagnostics.empty());
}

TEST(Commands, AWordThatExtendsABuiltinOneScansAsTheCallers) {
  const Commands commands = sampleCommands();
  // The empty argument list shows that the whole word was matched, not md5 followed by a stray
  // "hex". The next line checks that the shorter word still gives the MD5 digest of "abc".
  EXPECT_EQ(runWith(commands, "static:abc | md5hex"), "string string abc []");
  EXPECT_EQ(runWith(commands, "static:abc | md5"), "string 900150983cd24fb0d6963f7d28e17f72");
  // The built-in set and Transform know nothing of the caller's words.
  EXPECT_EQ(Compile("static:abc | md5hex").diagnostics.front().message, "unknown command 'md5hex'");
  // Compile reports an unknown word as a diagnostic, while this route reports it as an evaluation
  // error in the wording used for a kind that isn't served.
  EXPECT_EQ(testing::run("static:abc | shout"),
            "error: shout is not a valid command for value of type string (abc)");
}

TEST(Commands, WhatAFunctionThrowsBecomesAnErrorNamingTheCommand) {
  Commands commands;
  ASSERT_TRUE(commands
                  .Define({.words = {"boom"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             // The exception derives from std::exception, so its what() text
                             // follows the command's name in the error.
                             throw std::runtime_error("no fuse");
                           }})
                  .ok());
  // An int carries no text, so the error can give only the command's name.
  ASSERT_TRUE(
      commands
          .Define({.words = {"thud"},
                   .function = [](const Value&, std::span<const Value>) -> Result { throw 42; }})
          .ok());
  ASSERT_TRUE(commands
                  .Define({.words = {"quiet"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             // An error that is returned with no message ends up worded like a
                             // thrown value without text.
                             return Error{};
                           }})
                  .ok());
  ASSERT_TRUE(commands
                  .Define({.words = {"starve"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             throw std::bad_alloc();
                           }})
                  .ok());
  // The error text comes out unchanged although toupper follows, so a failure isn't passed on as a
  // value to the next command.
  EXPECT_EQ(runWith(commands, "static:a | boom | toupper"), "error: boom failed: no fuse");
  EXPECT_EQ(runWith(commands, "thud"), "error: thud failed");
  EXPECT_EQ(runWith(commands, "quiet"), "error: quiet failed");
  ASSERT_TRUE(commands
                  .Define({.words = {"oversize"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             throw std::length_error("size past max_size");
                           }})
                  .ok());
  EXPECT_EQ(runWith(commands, "starve"), "error: out of memory");
  // A size the function asked for is its own fault, not memory running out.
  EXPECT_EQ(runWith(commands, "oversize"), "error: oversize failed: size past max_size");
  // Running out of memory or not, the diagnostic names the command that failed.
  for (const std::string_view failing : {"boom", "starve", "oversize"}) {
    // The failing word is the third command, counting static as the first. "static:abc | toupper |
    // " is 23 bytes, hence the offset below, and the length covers the word alone. The tolower at
    // the end makes sure that the last command isn't simply the one blamed.
    const std::string pipe = "static:abc | toupper | " + std::string(failing) + " | tolower";
    const Evaluation e = Compile(pipe, commands).pipe->Evaluate();
    ASSERT_FALSE(e.ok()) << failing;
    EXPECT_EQ(e.failedCommand, 3u) << failing;
    EXPECT_EQ(e.failedOffset, 23u) << failing;
    EXPECT_EQ(e.failedLength, failing.size()) << failing;
  }
  // A long explanation is cut as every message cuts a long text.
  ASSERT_TRUE(commands
                  .Define({.words = {"rant"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             throw std::runtime_error(std::string(5000, 'w'));
                           }})
                  .ok());
  // The limit of 1024 bytes applies to the function's own text; the "rant failed: " before it
  // isn't counted.
  EXPECT_EQ(runWith(commands, "rant"),
            "error: rant failed: " + std::string(1024, 'w') + "... (5000 bytes)");
  // An exception whose what() gives no text at all fails as one of another type does.
  struct Mute : std::exception {
    // Building a std::string from a null pointer is undefined behaviour, so what() has to be
    // tested before its text is used.
    [[nodiscard]] const char* what() const noexcept override { return nullptr; }
  };
  ASSERT_TRUE(commands
                  .Define({.words = {"mute"},
                           .function = [](const Value&, std::span<const Value>) -> Result {
                             throw Mute();
                           }})
                  .ok());
  EXPECT_EQ(runWith(commands, "mute"), "error: mute failed");
  const Evaluation e = Compile("static:a | boom", commands).pipe->Evaluate();
  ASSERT_TRUE(e.error().has_value());
  // error() carries the same position as the failed... fields: boom is the second command and
  // begins after the 11 bytes of "static:a | ".
  EXPECT_EQ(e.error()->command, 2u);
  EXPECT_EQ(e.error()->offset, 11u);
}

TEST(Commands, ACompiledPipeKeepsItsSetAndLaterDefinitionsDoNotReachIt) {
  // Declared outside the block so that the pipe outlives the set it was compiled with.
  std::optional<Pipe> pipe;
  {
    Commands commands = sampleCommands();
    // Compiled before "later" is defined, so that the set changes while this pipe exists.
    pipe = Compile("static:a | shout", commands).pipe;
    ASSERT_TRUE(pipe.has_value());
    ASSERT_TRUE(commands.Define({.words = {"later"}, .function = echo}).ok());
    EXPECT_FALSE(Compile("static:a | later | shout", Commands()).ok());
    EXPECT_TRUE(Compile("static:a | later | shout", commands).ok());
  }
  // The set was destroyed at the end of the block, so the pipe must itself keep shout's function
  // alive.
  EXPECT_EQ(describe(pipe->Evaluate().result), "string a!");
}

// A moved-from set is left with the built-in commands, usable as a new one: it compiles, lists
// and takes definitions, and the set it handed over keeps the caller's commands.
TEST(Commands, AMovedFromSetHoldsTheBuiltinCommands) {
  Commands from = sampleCommands();
  // Move construction is tried here and move assignment below, as either could leave its source in
  // a different state.
  const Commands to = std::move(from);
  Commands assignedFrom = sampleCommands();
  Commands assignedTo;
  assignedTo = std::move(assignedFrom);
  for (Commands* moved : {&from, &assignedFrom}) {
    EXPECT_EQ(runWith(*moved, "static:a | toupper"), "string A");
    EXPECT_EQ(runWith(*moved, "static:a | shout"), "compile: unknown command 'shout'");
    // The list is compared with that of a new set, so leftovers of any caller's command would show
    // in the count.
    EXPECT_EQ(moved->List().size(), Commands().List().size());
    EXPECT_TRUE(moved->Define({.words = {"shout"}, .function = echo}).ok());
    // This shout is echo, not the sample's function, so its output tells the two apart.
    EXPECT_EQ(runWith(*moved, "static:a | shout"), "string string a []");
  }
  // Still "a!" after shout was redefined on the moved-from set, so the two sets no longer share
  // their definitions.
  EXPECT_EQ(runWith(to, "static:a | shout"), "string a!");
  EXPECT_EQ(runWith(assignedTo, "static:a | shout"), "string a!");
}

TEST(Commands, ListsBuiltinAndCallersCommands) {
  const Commands commands = sampleCommands();
  const std::vector<CommandInfo> list = commands.List();
  // Four entries for five words: describe and desc belong to one command.
  ASSERT_EQ(list.size(), Commands().List().size() + 4);
  const CommandInfo& toupper = *std::find_if(list.begin(), list.end(), [](const CommandInfo& i) {
    return i.constant == "PipeCmdToUpper";
  });
  EXPECT_TRUE(toupper.builtin);
  EXPECT_EQ(toupper.servedBy, "string");
  EXPECT_EQ(toupper.signature, "toupper");
  // The first word is the one the signature uses, and the others are its aliases.
  EXPECT_EQ(toupper.words, (std::vector<std::string_view>{"toupper", "upper", "strtoupper"}));
  // Callers' commands follow the built-in ones in the order of their definition, so describe, the
  // second of four, is third from the end.
  const CommandInfo& described = list[list.size() - 3];
  EXPECT_FALSE(described.builtin);
  EXPECT_EQ(described.words, (std::vector<std::string_view>{"describe", "desc"}));
  EXPECT_EQ(described.servedBy, "every kind");
  EXPECT_EQ(described.signature, "describe COUNT [SCALE] [LABEL]");
  EXPECT_EQ(described.summary, "what the command saw");
  // Square brackets mark an optional argument, and the dots mark free text.
  EXPECT_EQ(list.back().signature, "rest FIRST [TEXT...]");
  EXPECT_EQ(list[list.size() - 4].servedBy, "string");
}

TEST(Kinds, NamesItsGroups) {
  EXPECT_EQ(Kinds::Every().text(), "every kind");
  EXPECT_EQ((Kinds::String() | Kinds::Map()).text(), "string, map");
  // Kinds that don't fill a whole group are named one by one.
  EXPECT_EQ(Kinds::Of({Kind::Int8, Kind::Uint8}).text(), "int8, uint8");
  EXPECT_EQ(Kinds().text(), "none");
  // The integer group takes in unsigned kinds as well as signed ones, but no floating-point kind.
  EXPECT_TRUE(Kinds::Integer().contains(Kind::Uint64));
  EXPECT_FALSE(Kinds::Integer().contains(Kind::Float32));
}

}  // namespace
}  // namespace pipette::data
