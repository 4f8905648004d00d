// docs/commands.md held against the library: every example is evaluated and must have exactly
// the outcome and the recorded errors the page gives, and every command group of the vocabulary
// must have its section with the same words and kinds, so that the page cannot drift.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/text/json_reader.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/vocabulary.hpp"
#include "tests/data/commands_doc.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::CommandsDoc;
using testing::DocExample;
using testing::DocSection;

const CommandsDoc& commandsDoc() {
  static const CommandsDoc doc = testing::parseCommandsDoc(testing::readCommandsDoc());
  return doc;
}

// The words of a group as the page lists them: each once, in definition order, in backticks.
std::string documentedWords(const CommandGroup& group) {
  std::string out;
  std::set<std::string_view> seen;
  for (const std::string_view word : group.words) {
    if (!seen.insert(word).second) continue;
    if (!out.empty()) out += ", ";
    out += '`';
    out += word;
    out += '`';
  }
  return out;
}

// The signature of a group as the command set lists it; `|` and `:` are no commands and are shown
// as their word.
std::string signatureOf(const CommandGroup& group) {
  for (const CommandInfo& command : Commands().List()) {
    if (command.key == group.key) return command.signature;
  }
  return std::string(group.words.front());
}

// The index at the top lists every word once, with its command's signature and kinds.
TEST(CommandsDoc, TheIndexListsEveryWordWithItsCommand) {
  const std::string text = testing::readCommandsDoc();
  for (const CommandGroup& group : commandGroups()) {
    for (const std::string_view word : group.words) {
      std::string shown;
      for (const char c : word) {
        if (c == '|') shown += '\\';
        shown += c;
      }
      std::string signature;
      for (const char c : signatureOf(group)) {
        if (c == '|') signature += '\\';
        signature += c;
      }
      const std::string row = "| `" + shown + "` | [`" + signature + "`](#" +
                              std::string(group.name) + ") | " + std::string(group.servedBy) + " |";
      EXPECT_NE(text.find(row), std::string::npos) << "no index row " << row;
    }
  }
}

TEST(CommandsDoc, EveryExampleHasTheOutcomeItShows) {
  const CommandsDoc& doc = commandsDoc();
  ASSERT_FALSE(doc.examples.empty()) << "docs/commands.md is missing or has no examples";
  for (const DocExample& ex : doc.examples) {
    SCOPED_TRACE(::testing::Message() << "docs/commands.md:" << ex.line << ": " << ex.pipe);
    std::shared_ptr<const AnyMap> dataset;
    if (ex.hasDataset) {
      const Result parsed = parseJSONDataset(ex.dataset);
      ASSERT_TRUE(parsed.ok()) << parsed.message();
      dataset = parsed.value().anyMapPtr();
    }
    Transformer t = NewTransformer(dataset);
    EXPECT_EQ(testing::describe(t.Transform(ex.pipe)), ex.outcome);
    std::vector<std::string> recorded;
    for (const Error& e : t.errors()) recorded.push_back(e.message);
    EXPECT_EQ(recorded, ex.warnings);
  }
}

// Compiling each example gives exactly the diagnostics it shows; one that compiles gives, over its
// dataset, the same outcome and failed lookups on the compiled path as on Transform's.
TEST(CommandsDoc, EveryExampleCompilesAsItShows) {
  for (const DocExample& ex : commandsDoc().examples) {
    SCOPED_TRACE(::testing::Message() << "docs/commands.md:" << ex.line << ": " << ex.pipe);
    const Compilation compiled = Compile(ex.pipe);
    std::vector<std::string> diagnostics;
    for (const Diagnostic& d : compiled.diagnostics) {
      diagnostics.push_back(std::string(to_string(d.severity)) + ": " + d.message);
    }
    EXPECT_EQ(diagnostics, ex.diagnostics);
    if (!compiled.ok()) continue;
    Value dataset = AnyMap{};
    if (ex.hasDataset) {
      const Result parsed = parseJSONDataset(ex.dataset);
      ASSERT_TRUE(parsed.ok()) << parsed.message();
      dataset = parsed.value();
    }
    const Evaluation evaluation = compiled.pipe->Evaluate(dataset);
    EXPECT_EQ(testing::describe(evaluation.result), ex.outcome);
    std::vector<std::string> recorded;
    for (const Diagnostic& w : evaluation.warnings) recorded.push_back(w.message);
    EXPECT_EQ(recorded, ex.warnings);
  }
}

TEST(CommandsDoc, EveryCommandGroupHasItsSectionWithItsWordsAndKinds) {
  std::map<std::int64_t, const DocSection*> byKey;
  for (const DocSection& section : commandsDoc().sections) {
    EXPECT_TRUE(byKey.emplace(section.key, &section).second)
        << "key " << section.key << " has a second section at line " << section.line;
  }
  for (const CommandGroup& group : commandGroups()) {
    SCOPED_TRACE(std::string(group.name));
    const auto found = byKey.find(group.key);
    ASSERT_NE(found, byKey.end()) << "no section for key " << group.key;
    const DocSection& section = *found->second;
    EXPECT_EQ(section.name, group.name);
    EXPECT_EQ(section.words, documentedWords(group)) << "line " << section.line;
    EXPECT_EQ(section.signature, signatureOf(group)) << "line " << section.line;
    EXPECT_EQ(section.servedBy, group.servedBy) << "line " << section.line;
    EXPECT_GE(section.examples, 1) << "line " << section.line << ": a section without examples";
    byKey.erase(found);
  }
  for (const auto& [key, section] : byKey) {
    ADD_FAILURE() << "line " << section->line << ": a section for key " << key
                  << ", which the vocabulary does not define";
  }
}

// "1 GiB", "64 KiB": a size in the largest binary unit that divides it.
std::string sizeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes >> 10) + " KiB";
}

// "1,000": a count with thousands separated by commas.
std::string countText(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST(CommandsDoc, PagesStateTheLimitsOfLimitsHpp) {
  std::string resultSize = "`kMaxResultSize`, ";
  resultSize += sizeText(kMaxResultSize);
  std::string nesting = "`kMaxNestingDepth`, ";
  nesting += countText(kMaxNestingDepth);
  nesting += " levels";
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / ".." / "..";
  for (const char* page : {"README.md", "docs/commands.md"}) {
    std::ifstream in(root / page, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(resultSize), std::string::npos) << page << " lacks " << resultSize;
    EXPECT_NE(text.str().find(nesting), std::string::npos) << page << " lacks " << nesting;
  }
}

}  // namespace
}  // namespace pipette::data
