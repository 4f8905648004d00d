// The one table of options: every row is an option the parser takes, by its long name and its
// letter, and a line of --help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/help.hpp"
#include "cli/option_table.hpp"
#include "cli/options.hpp"

namespace pipette::cli {
namespace {

// The error of parsing `args` (empty when they parse).
std::string errorOf(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseOptions(argv).error;
}

TEST(OptionTable, EveryRowIsParsedAndShownInHelp) {
  const std::string help = helpText();
  for (const OptionSpec& optionRow : optionTable()) {
    const std::string name = "--" + std::string(optionRow.name);
    SCOPED_TRACE(name);
    const std::string shown =
        (optionRow.letter != '\0' ? std::string("  -") + optionRow.letter + ", "
                                  : std::string(6, ' ')) +
        name;
    EXPECT_NE(help.find("\n" + shown), std::string::npos);
    std::vector<std::string> forms = {name};
    if (optionRow.letter != '\0') forms.push_back(std::string("-") + optionRow.letter);
    for (const std::string& form : forms) {
      std::vector<std::string> args = {form};
      if (optionRow.value == OptionValue::kRequired) args.push_back("1");
      const std::string error = errorOf(args);
      EXPECT_EQ(error.find("unknown option"), std::string::npos) << form << ": " << error;
      EXPECT_EQ(error.find("takes no value"), std::string::npos) << form << ": " << error;
    }
    if (optionRow.value == OptionValue::kNone) {
      EXPECT_EQ(errorOf({name + "=x"}), "option \"" + name + "\" takes no value");
    }
    if (optionRow.value == OptionValue::kRequired) {
      EXPECT_EQ(errorOf({name}), "option \"" + name + "\" needs " + std::string(optionRow.needs));
    }
  }
  EXPECT_EQ(errorOf({"--no-such-option"}), "unknown option \"--no-such-option\"");
}

// The completion scripts and the manual page offer an option's choices: each must parse, and a
// value outside them must not.
TEST(OptionTable, ChoicesAreWhatTheParserAccepts) {
  bool anyChoices = false;
  for (const OptionSpec& optionRow : optionTable()) {
    const std::string name = "--" + std::string(optionRow.name);
    // A lines-only option is given with --lines, so that only its value can be at fault.
    const std::string mode = linesOnly(optionRow.id) ? "-l" : "-k";
    for (const std::string_view choice : optionChoices(optionRow.id)) {
      anyChoices = true;
      EXPECT_EQ(errorOf({mode, name + "=" + std::string(choice), "nop"}), "")
          << name << "=" << choice;
    }
    if (!optionChoices(optionRow.id).empty()) {
      EXPECT_NE(errorOf({mode, name + "=no-such-choice", "nop"}), "") << name;
    }
  }
  EXPECT_TRUE(anyChoices);
}

// A value that `id` takes.
std::string valueFor(OptionId id) {
  switch (id) {
    case OptionId::kSet:
      return "a=";
    case OptionId::kMissing:
      return "count";
    default:
      return "4";
  }
}

TEST(OptionTable, EveryLinesOnlyOptionWithoutLinesIsAUsageErrorNamingIt) {
  for (const OptionSpec& optionRow : optionTable()) {
    if (!linesOnly(optionRow.id)) continue;
    std::vector<std::string> forms = {"--" + std::string(optionRow.name)};
    if (optionRow.letter != '\0') forms.push_back(std::string("-") + optionRow.letter);
    for (const std::string& form : forms) {
      std::vector<std::string> args = {form};
      if (optionRow.value == OptionValue::kRequired) args.push_back(valueFor(optionRow.id));
      args.push_back("index:x");
      EXPECT_EQ(errorOf(args), form + " needs --lines");
      // With --lines the same arguments are no usage error of that kind.
      args.insert(args.begin(), "-l");
      EXPECT_EQ(errorOf(args).find("needs --lines"), std::string::npos) << form;
    }
  }
  EXPECT_EQ(errorOf({"-j", "4", "--stats", "x"}), "-j needs --lines");
  EXPECT_EQ(errorOf({"-l", "-j", "4", "x"}), "");
}

TEST(OptionTable, AnUnknownLongOptionIsGivenTheClosestName) {
  const struct {
    std::string given;
    std::string error;
  } cases[] = {
      {"--line", "unknown option \"--line\"; did you mean \"--lines\"?"},
      {"--jsno", "unknown option \"--jsno\"; did you mean \"--json\"?"},
      {"--whre=x", "unknown option \"--whre\"; did you mean \"--where\"?"},
      {"--progres", "unknown option \"--progres\"; did you mean \"--progress\"?"},
      {"--colour", "unknown option \"--colour\"; did you mean \"--color\"?"},
      // Too far from every name for a guess.
      {"--x", "unknown option \"--x\""},
      {"--bogus", "unknown option \"--bogus\""},
      {"--", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {c.given};
    if (c.given != "--")
      args.push_back("x");
    else
      args.push_back("static:1");
    EXPECT_EQ(errorOf(args), c.error) << c.given;
  }
}

// `serve` is a word before the options; --port, --host and --open are for it alone.
TEST(ServeOptions, AreParsedAfterTheWordAndRefusedWithoutIt) {
  const std::vector<const char*> args = {"serve", "--port", "0", "--host", "::1", "--open"};
  const ParsedOptions parsed = parseOptions(args);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.options.action, Action::kServe);
  EXPECT_EQ(parsed.options.port, 0u);
  EXPECT_EQ(parsed.options.host, "::1");
  EXPECT_TRUE(parsed.options.open);

  const std::vector<const char*> plain = {"serve"};
  EXPECT_EQ(parseOptions(plain).options.host, "127.0.0.1");
  EXPECT_EQ(parseOptions(plain).options.port, 8421u);

  const struct {
    std::vector<std::string> args;
    std::string error;
  } faults[] = {
      {{"--port", "80", "static:a"}, "--port needs serve (pipette serve --port ...)"},
      {{"--open", "static:a"}, "--open needs serve (pipette serve --open ...)"},
      {{"serve", "--port", "65536"},
       "option \"--port\" needs a port number from 0 to 65535, not \"65536\""},
      {{"serve", "--port", "-1"},
       "option \"--port\" needs a port number from 0 to 65535, not "
       "\"-1\""},
      {{"serve", "--host", ""}, "option \"--host\" needs a HOST"},
      {{"serve", "static:a"}, "serve takes no PIPE"},
      {{"serve", "--help"}, "serve cannot be combined with --help"},
      // The word is `serve` only in the first place: elsewhere it is a PIPE (or a FILE).
      {{"-k", "serve"}, ""},
  };
  for (const auto& [args, error] : faults) {
    EXPECT_EQ(errorOf(args), error) << args.front();
  }
}

}  // namespace
}  // namespace pipette::cli
