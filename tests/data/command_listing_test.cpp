// A listing of a command set: its views stay valid while the set lives, through later
// definitions, compilations and copies (AddressSanitizer sees a view that dangles).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::data {
namespace {

Result same(const Value& current, std::span<const Value>) {
  return current;
}

// Every text a listing shows, copied out of its views.
std::vector<std::string> textsOf(const std::vector<CommandInfo>& list) {
  std::vector<std::string> out;
  for (const CommandInfo& info : list) {
    for (const std::string_view word : info.words) out.emplace_back(word);
    out.emplace_back(info.summary);
    out.emplace_back(info.constant);
    for (const Argument& argument : info.arguments) {
      out.emplace_back(argument.name);
      out.emplace_back(argument.defaultText);
      for (const std::string_view choice : argument.choices) out.emplace_back(choice);
    }
  }
  return out;
}

TEST(CommandListing, ItsViewsOutliveLaterDefinitions) {
  Commands commands;
  // Texts long enough to live on the heap, made from temporaries that die after Define.
  const auto define = [&commands](int i) {
    const std::string word = "command" + std::to_string(i) + std::string(30, 'w');
    const std::string name = "ARGUMENT" + std::string(30, 'N');
    const std::string choice = "choice" + std::string(30, 'c');
    const std::vector<std::string_view> choices = {choice};
    ASSERT_TRUE(commands
                    .Define({.words = {word},
                             .arguments = {{name, ArgKind::Word, true, "default", choices}},
                             .function = same,
                             .summary = "summary of " + word})
                    .ok());
  };
  define(0);
  const std::vector<CommandInfo> first = commands.List();
  const std::vector<std::string> expected = textsOf(first);
  // Many more definitions, each rebuilding the set when compiled against, and a copy.
  for (int i = 1; i < 40; ++i) {
    define(i);
    ASSERT_TRUE(Compile("static:a | command0" + std::string(30, 'w'), commands).ok());
  }
  const Commands copy = commands;
  EXPECT_EQ(copy.List().size(), first.size() + 39);
  EXPECT_EQ(textsOf(first), expected);
  EXPECT_EQ(first.back().words.front(), "command0" + std::string(30, 'w'));
  EXPECT_EQ(first.back().summary, "summary of command0" + std::string(30, 'w'));
  ASSERT_EQ(first.back().arguments.size(), 1u);
  EXPECT_EQ(first.back().arguments[0].choices.front(), "choice" + std::string(30, 'c'));
}

}  // namespace
}  // namespace pipette::data
