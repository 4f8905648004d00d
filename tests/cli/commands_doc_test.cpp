// `pipette --commands` held against docs/commands.md: the tool's table and the page name the same
// keys, constants, words and kinds, row by row.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/data/commands_doc.hpp"

#ifndef PIPETTE_BINARY
#error "PIPETTE_BINARY must name the pipette program"
#endif

namespace {

using pipette::data::testing::DocSection;

// One row of the table: "KEY  CONSTANT  WORDS  SERVED BY", the words separated by spaces.
struct CommandRow {
  std::int64_t key = 0;
  std::string name;
  std::vector<std::string> words;
  std::string servedBy;
};

// Returns what the tool prints on stdout; popen does not capture stderr. If the pipe cannot be
// opened the result is empty, which readTable turns into no rows and the test reports as a missing
// table.
std::string runCommands() {
  std::string out;
  FILE* pipe = ::popen(PIPETTE_BINARY " --commands", "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Strips spaces only, not tabs: "  ab " has first 2 and last 3, so two characters are kept. An
// all-space string must return early, since substr would throw on npos.
std::string trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows of the table, its columns found by the header's titles.
std::vector<CommandRow> readTable(const std::string& text) {
  std::vector<CommandRow> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  const std::size_t nameAt = line.find("CONSTANT");
  const std::size_t wordsAt = line.find("WORDS");
  const std::size_t servedAt = line.find("SERVED BY");
  // Without all three titles the columns cannot be cut, so the result is empty.
  if (nameAt == std::string::npos || wordsAt == std::string::npos ||
      servedAt == std::string::npos) {
    return rows;
  }
  // The table ends at the first line too short to reach the last column, such as a blank one; text
  // after it is ignored.
  while (std::getline(in, line) && line.size() > servedAt) {
    CommandRow row;
    // stoll ignores the padding after the digits but throws if the column holds no number.
    row.key = std::stoll(line.substr(0, nameAt));
    row.name = trim(line.substr(nameAt, wordsAt - nameAt));
    std::istringstream words(line.substr(wordsAt, servedAt - wordsAt));
    for (std::string w; words >> w;) row.words.push_back(w);
    row.servedBy = trim(line.substr(servedAt));
    rows.push_back(row);
  }
  return rows;
}

// Joins the words in the page's notation, each in backticks with a comma and space between, so
// they compare as one string and their order counts. No words give an empty string.
std::string backticked(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    out += out.empty() ? "`" : ", `";
    out += w;
    out += '`';
  }
  return out;
}

TEST(CommandsDoc, ToolTableAndPageAgree) {
  const std::vector<CommandRow> rows = readTable(runCommands());
  ASSERT_FALSE(rows.empty()) << "pipette --commands printed no table";
  std::map<std::int64_t, DocSection> sections;
  for (const DocSection& s :
       pipette::data::testing::parseCommandsDoc(pipette::data::testing::readCommandsDoc())
           .sections) {
    // emplace keeps the first section of a repeated key, so a duplicate on the page shows up as a
    // differing count below.
    sections.emplace(s.key, s);
  }
  // The loop below only looks from table to page; equal counts also reveal a section that has no
  // row, as long as the table's keys are distinct.
  EXPECT_EQ(rows.size(), sections.size());
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = sections.find(row.key);
    // Fatal, because the checks after it dereference found.
    ASSERT_NE(found, sections.end()) << "docs/commands.md has no section for key " << row.key;
    EXPECT_EQ(found->second.name, row.name);
    EXPECT_EQ(found->second.words, backticked(row.words));
    EXPECT_EQ(found->second.servedBy, row.servedBy);
  }
}

}  // namespace
