// README.md and docs/recipes.md held against the tool: every command of their `console` blocks
// is run with the built pipette first on PATH and must print exactly the lines below it (standard
// output and standard error together, as a terminal shows them; the recipes' commands one after
// another in a directory of their own, the time of a run read as any time). README's embedding
// example must be
// examples/embed/main.cpp with that program's expected output, which CI builds and checks, and
// its other pieces of C++ must be excerpts of examples/commands/main.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef PIPETTE_BINARY
#error "PIPETTE_BINARY must name the pipette program"
#endif

namespace {

const std::filesystem::path kRoot = std::filesystem::path(__FILE__).parent_path() / ".." / "..";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The contents of every fenced block opened by "```" + `tag`, each ending in a line feed.
std::vector<std::string> fencedBlocks(const std::string& text, const std::string& tag) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) != 0 || line.substr(3) != tag) continue;
    std::string block;
    while (std::getline(in, line) && line != "```") block += line + "\n";
    blocks.push_back(block);
  }
  return blocks;
}

// One "$ command" of a console block and the lines shown after it.
struct ConsoleCommand {
  std::string command;
  std::string output;
};

std::vector<ConsoleCommand> consoleCommands(const std::string& readme) {
  std::vector<ConsoleCommand> commands;
  for (const std::string& block : fencedBlocks(readme, "console")) {
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("$ ", 0) == 0) {
        commands.push_back({line.substr(2), ""});
      } else if (!commands.empty()) {
        commands.back().output += line + "\n";
      }
    }
  }
  return commands;
}

// Standard output and standard error of `command` run by sh, the built pipette first on PATH.
std::string runInShell(const std::string& command) {
  const std::string bin = std::filesystem::path(PIPETTE_BINARY).parent_path().string();
  std::string script = "PATH='";
  script += bin;
  script += "':\"$PATH\"; export PATH; ";
  script += command;
  std::string shell = "sh -c '";
  for (const char c : script) {
    if (c == '\'') {
      shell += "'\\''";
    } else {
      shell += c;
    }
  }
  shell += "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(shell.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(Readme, EveryConsoleCommandPrintsWhatItShows) {
  const std::vector<ConsoleCommand> commands = consoleCommands(readFile(kRoot / "README.md"));
  ASSERT_FALSE(commands.empty()) << "README.md is missing or shows no commands";
  for (const ConsoleCommand& c : commands) {
    EXPECT_EQ(runInShell(c.command), c.output) << "$ " << c.command;
  }
}

// `text` with the times of runs ("0.52 s" at the end of a line) as "T s".
std::string withoutTimes(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]+\\.[0-9]{2} s\n"), "T s\n");
}

TEST(Recipes, EveryCommandPrintsWhatItShows) {
  const std::vector<ConsoleCommand> commands =
      consoleCommands(readFile(kRoot / "docs" / "recipes.md"));
  ASSERT_GE(commands.size(), 5u) << "docs/recipes.md is missing or shows no commands";
  // The recipes make their files where they run: a directory of this test's own.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("Recipes." + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const ConsoleCommand& c : commands) {
    EXPECT_EQ(withoutTimes(runInShell("cd '" + dir.string() + "' && " + c.command)),
              withoutTimes(c.output))
        << "$ " << c.command;
  }
  std::filesystem::remove_all(dir);
}

TEST(Readme, EmbeddingExampleIsTheOneCiBuilds) {
  const std::string readme = readFile(kRoot / "README.md");
  const std::vector<std::string> code = fencedBlocks(readme, "cpp");
  ASSERT_GE(code.size(), 1u);
  EXPECT_EQ(code[0], readFile(kRoot / "examples" / "embed" / "main.cpp"));
  const std::vector<std::string> output = fencedBlocks(readme, "text");
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0], readFile(kRoot / "examples" / "embed" / "expected_output.txt"));
  // Every further piece of code is an excerpt of the example of a consumer's own commands.
  const std::string commands = readFile(kRoot / "examples" / "commands" / "main.cpp");
  for (std::size_t i = 1; i < code.size(); ++i) {
    EXPECT_NE(commands.find(code[i]), std::string::npos)
        << "README.md's C++ block " << i + 1 << " is not in examples/commands/main.cpp:\n"
        << code[i];
  }
}

}  // namespace
