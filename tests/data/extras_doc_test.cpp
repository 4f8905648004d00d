// docs/extras.md held against the library: every extra command has its section with its words,
// signature and kinds as the extras set lists them, and every example, compiled against the
// extras, has exactly the diagnostics, warnings and outcome the page shows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "tests/data/commands_doc.hpp"
#include "tests/data/pipe_helpers.hpp"

namespace pipette::data {
namespace {

using testing::CommandsDoc;
using testing::DocExample;
using testing::DocSection;

// The page is parsed on first use and both tests share the result. The first test keeps pointers
// to its sections, which stay valid because this static object outlives every test.
const CommandsDoc& extrasDoc() {
  static const CommandsDoc doc = testing::parseCommandsDoc(testing::readCommandsDoc("extras.md"));
  return doc;
}

// Spells a command's words as the map's keys do, so that the two can be compared as plain strings:
// the words a and b give "`a`, `b`", and an empty list gives an empty string.
std::string backticked(const std::vector<std::string_view>& words) {
  std::string out;
  for (const std::string_view w : words) {
    out += out.empty() ? "`" : ", `";
    out += w;
    out += '`';
  }
  return out;
}

TEST(ExtrasDoc, EveryExtraHasItsSectionWithItsWordsSignatureAndKinds) {
  std::map<std::string, const DocSection*> byWords;
  for (const DocSection& section : extrasDoc().sections) byWords.emplace(section.words, &section);
  ASSERT_FALSE(byWords.empty()) << "docs/extras.md is missing or has no sections";
  for (const CommandInfo& info : Commands::Extras().List()) {
    if (!info.extra) continue;
    const std::string words = backticked(info.words);
    SCOPED_TRACE(words);
    const auto found = byWords.find(words);
    // A fatal check, because the lines below read through the iterator.
    ASSERT_NE(found, byWords.end()) << "docs/extras.md has no section headed ### " << words;
    EXPECT_EQ(found->second->signature, info.signature) << "line " << found->second->line;
    EXPECT_EQ(found->second->servedBy, info.servedBy) << "line " << found->second->line;
    EXPECT_GE(found->second->examples, 1) << "line " << found->second->line;
    // Matched sections leave the map, so whatever remains after the loop is a section that no
    // extra command claimed. The erase comes last because it invalidates the iterator.
    byWords.erase(found);
  }
  for (const auto& [words, section] : byWords) {
    ADD_FAILURE() << "line " << section->line << ": a section for " << words
                  << ", which is no extra command";
  }
}

TEST(ExtrasDoc, EveryExampleCompilesAndEvaluatesAsItShows) {
  const Commands extras = Commands::Extras();
  ASSERT_FALSE(extrasDoc().examples.empty());
  for (const DocExample& ex : extrasDoc().examples) {
    SCOPED_TRACE(::testing::Message() << "docs/extras.md:" << ex.line << ": " << ex.pipe);
    const Compilation compiled = Compile(ex.pipe, extras);
    std::vector<std::string> diagnostics;
    for (const Diagnostic& d : compiled.diagnostics) {
      diagnostics.push_back(std::string(to_string(d.severity)) + ": " + d.message);
    }
    // Compared before the check on the outcome, so that an example which is meant to fail still
    // has its diagnostics tested. Such an example has no evaluation to look at and the loop moves
    // on.
    EXPECT_EQ(diagnostics, ex.diagnostics);
    if (!compiled.ok()) continue;
    // An example that shows no dataset runs over an empty map.
    Value dataset = AnyMap{};
    if (ex.hasDataset) {
      Result parsed = ReadJSONDataset(ex.dataset);
      ASSERT_TRUE(parsed.ok()) << parsed.message();
      dataset = parsed.value();
    }
    const Evaluation evaluation = compiled.pipe->Evaluate(dataset);
    EXPECT_EQ(testing::describe(evaluation.result), ex.outcome);
    // Only the message is kept here, without the severity prefix that the compile diagnostics
    // carry above.
    std::vector<std::string> recorded;
    for (const Diagnostic& w : evaluation.warnings) recorded.push_back(w.message);
    EXPECT_EQ(recorded, ex.warnings);
  }
}

}  // namespace
}  // namespace pipette::data
