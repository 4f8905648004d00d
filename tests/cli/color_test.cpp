// Colour in the tool's messages: when it is used (--color, a terminal, NO_COLOR, TERM) and how a
// diagnostic and a record's message look in it.
#include <gtest/gtest.h>

#include <string>

#include "cli/style.hpp"
#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here
using pipette::cli::ColorChoice;
using pipette::cli::useColor;

// The decision is tested as a plain function: terminal state and both variables go in as
// arguments, so neither a real terminal nor this process's environment affects the result.
TEST(Color, IsUsedOnATerminalUnlessToldOtherwise) {
  const struct {
    ColorChoice choice;
    bool terminal;
    // Null stands for an unset variable, here and in `term`; under kAuto on a terminal, an unset
    // TERM still gives colour, while "dumb" turns it off.
    const char* noColor;
    const char* term;
    bool color;
  } cases[] = {
      {ColorChoice::kAuto, true, nullptr, "xterm-256color", true},
      {ColorChoice::kAuto, true, nullptr, nullptr, true},
      {ColorChoice::kAuto, true, "", "xterm", true},  // NO_COLOR set but empty
      {ColorChoice::kAuto, true, "1", "xterm", false},
      {ColorChoice::kAuto, true, nullptr, "dumb", false},
      {ColorChoice::kAuto, false, nullptr, "xterm", false},
      {ColorChoice::kAlways, false, "1", "dumb", true},
      {ColorChoice::kNever, true, nullptr, "xterm", false},
  };
  for (const auto& c : cases) {
    // The trace prints "unset" for null, since streaming a null `const char*` is not allowed.
    EXPECT_EQ(useColor(c.choice, c.terminal, c.noColor, c.term), c.color)
        << static_cast<int>(c.choice) << " " << c.terminal << " "
        << (c.noColor ? c.noColor : "unset") << " " << (c.term ? c.term : "unset");
  }
}

// Standard output is a pipe here, so colour in an expected result comes from the option, not from
// a terminal.
Outcome runWithEnvironment(const std::vector<std::string>& args, std::string_view input,
                           const std::vector<std::string>& environment) {
  Process p(args, Stdout::kPipe, RLIM_INFINITY, environment);
  p.write(input);
  return p.finish();
}

TEST(Color, DiagnosticsAndRecordMessagesInColour) {
  const std::vector<std::string> noColor = {"NO_COLOR=1"};
  // NO_COLOR is set here to show that `always` overrides it. The marker is indented 15 columns: 2
  // for the margin and 13 for `static:Bob | `. Escape sequences take up no columns.
  EXPECT_EQ(runWithEnvironment({"--color=always", "static:Bob | strtolowr"}, "", noColor),
            (Outcome{3, "",
                     "\x1b[1;31merror:\x1b[0m \x1b[1munknown command 'strtolowr'; did you mean "
                     "'strtolower'?\x1b[0m\n"
                     "  static:Bob | strtolowr\n"
                     "               \x1b[1;32m^~~~~~~~~\x1b[0m\n"
                     "               \x1b[1;32mstrtolower\x1b[0m\n"}));
  // A bare `--color` acts as `always` and does not take the following `-k` as its value.
  EXPECT_EQ(runWithEnvironment({"--color", "-k", "index:x"}, "", {}),
            ok("nil\t<nil>\n",
               "\x1b[1;35mwarning:\x1b[0m \x1b[1mindex not found: x\x1b[0m\n"
               "  index:x\n"
               "  \x1b[1;32m^~~~~~~\x1b[0m\n"));
  // 1e308 times 10 exceeds the largest double and becomes +Inf, which JSON cannot represent.
  EXPECT_EQ(
      runWithEnvironment({"--color=always", "--json", "static:1e308 | multiply:10"}, "", {}),
      (Outcome{1, "", "\x1b[1;31merror:\x1b[0m \x1b[1mjson: unsupported value: +Inf\x1b[0m\n"}));
  // The missing index yields nil with a warning, then md5 rejects that nil. The record is still
  // written, unchanged, and the status is 1.
  EXPECT_EQ(runWithEnvironment(
                {"--color=always", "-l", "--missing=warn", "--set", "h=index:x | md5"}, "{}\n", {}),
            (Outcome{1, "{}\n",
                     "\x1b[1mline 1:\x1b[0m --set h: command 1: \x1b[1;35mwarning:\x1b[0m index "
                     "not found: x\n"
                     "\x1b[1mline 1:\x1b[0m --set h: command 2: \x1b[1;31merror:\x1b[0m md5 is "
                     "not a valid command for value of type nil\n"}));
  // A record that fails to decode still produces an output line, `<nil>`.
  EXPECT_EQ(
      runWithEnvironment({"--color=always", "-l", "index:x"}, "[]\n", {}),
      (Outcome{1, "<nil>\n",
               "\x1b[1mline 1:\x1b[0m \x1b[1;31merror:\x1b[0m json: top-level value is not an "
               "object at offset 0\n"}));
  // Not on a terminal, or told so: no colour.
  EXPECT_EQ(runWithEnvironment({"-k", "index:x"}, "", {"NO_COLOR", "TERM=xterm"}),
            ok("nil\t<nil>\n", "warning: index not found: x\n  index:x\n  ^~~~~~~\n"));
  // Same arguments as the bare `--color` case apart from the option, so the texts differ only by
  // the escapes.
  EXPECT_EQ(runWithEnvironment({"--color=never", "-k", "index:x"}, "", {}),
            ok("nil\t<nil>\n", "warning: index not found: x\n  index:x\n  ^~~~~~~\n"));
  // A bad option value gives status 2, and the expression `x` is not reported on.
  EXPECT_EQ(runWithEnvironment({"--color=sometimes", "x"}, "", {}),
            (Outcome{2, "",
                     "pipette: option \"--color\" needs auto, always or never, not \"sometimes\"\n"
                     "Try 'pipette --help' for more information.\n"}));
}

}  // namespace
