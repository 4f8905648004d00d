// The tool's messages escape what would not show as itself, as the library's messages escape the
// text they quote: bidirectional and other format controls as well as control characters and
// invalid bytes, in the one-shot mode and in the lines mode alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/tool_process.hpp"

namespace {

using namespace pipette::tool_test;  // NOLINT: the helpers of every test here

TEST(Messages, EscapeFormatAndControlCharactersOfTheirText) {
  // U+202E (right-to-left override) would reverse the rest of the line on a terminal.
  const std::string rlo = "\xe2\x80\xae";
  struct Row {
    std::vector<std::string> args;
    std::string input;
    std::string message;  // the first line of standard error
  };
  const Row rows[] = {
      {{"index:\"" + rlo + "\""}, "", R"(warning: index not found: \xe2\x80\xae)"},
      {{"index:\"a\x01\xff\""}, "", R"(warning: index not found: a\x01\xff)"},
      {{"-l", "--missing=warn", "index:\"" + rlo + "\""},
       "{}\n",
       R"(line 1: command 1: warning: index not found: \xe2\x80\xae)"},
      {{"--check", "static:a | strtolow" + rlo + "r"},
       "",
       R"(error: unknown command 'strtolow\xe2\x80\xaer'; did you mean 'strtolower'?)"},
  };
  for (const Row& row : rows) {
    const Outcome o = run(row.args, row.input);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), row.message) << row.args.back();
    EXPECT_EQ(o.err.find(rlo), std::string::npos) << row.args.back() << ": " << o.err;
  }
}

}  // namespace
