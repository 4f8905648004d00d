// Test helpers: docs/commands.md read as data, so that tests can hold it against the library and
// the command-line tool.
//
// The file has one section per command key, headed by its words ("### `w1`, `w2`"), with the
// lines "- Signature: `w1 ARG [ARG]`", "- Key: `CONSTANT` (KEY)" and "- Served by: KINDS". Its
// examples are fenced blocks marked `pipe`:
//   ```pipe
//   dataset: {"name": "AtEst"}      optional: the dataset, a JSON object as pipette -d reads it
//   index:name | strtolower         the pipe
//   compile: error: MESSAGE         optional, any number: what compiling the pipe reports
//   warning: index not found: x     optional, any number: the errors the evaluation records
//   string atest                    the outcome as testing::describe writes it; it may go on over
//   ```                             more lines, and a kind alone stands for an empty text
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pipette::data::testing {

// One example block.
struct DocExample {
  int line = 0;  // of the opening fence, counted from 1
  bool hasDataset = false;
  std::string dataset;
  std::string pipe;
  std::vector<std::string> diagnostics;  // "error: MESSAGE" or "warning: MESSAGE"
  std::vector<std::string> warnings;
  std::string outcome;
};

// One command key's section.
struct DocSection {
  int line = 0;  // of the heading
  std::int64_t key = 0;
  std::string name;
  std::string words;      // the heading's text after "### "
  std::string signature;  // between the backticks of "- Signature: "
  std::string servedBy;   // the text after "- Served by: "
  int examples = 0;
};

struct CommandsDoc {
  std::vector<DocExample> examples;
  std::vector<DocSection> sections;
};

// docs/commands.md of this source tree; empty if it cannot be read.
inline std::string readCommandsDoc(std::string_view page = "commands.md") {
  const std::filesystem::path path =
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "docs" / page;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace doc_detail {

inline bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// "- Key: `NAME` (KEY)" into `section`; false for any other line.
inline bool readKey(std::string_view line, DocSection& section) {
  constexpr std::string_view kOpen = "- Key: `";
  if (!startsWith(line, kOpen) || line.empty() || line.back() != ')') return false;
  line.remove_prefix(kOpen.size());
  const std::size_t close = line.find("` (");
  if (close == std::string_view::npos) return false;
  section.name = std::string(line.substr(0, close));
  const std::string_view digits = line.substr(close + 3, line.size() - close - 4);
  if (digits.empty()) return false;
  std::int64_t key = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    key = key * 10 + (c - '0');
  }
  section.key = key;
  return true;
}

// The block lines between the fences into an example.
inline DocExample readExample(int line, const std::vector<std::string>& block) {
  DocExample ex;
  ex.line = line;
  std::size_t i = 0;
  constexpr std::string_view kDataset = "dataset: ";
  if (i < block.size() && startsWith(block[i], kDataset)) {
    ex.hasDataset = true;
    ex.dataset = block[i].substr(kDataset.size());
    ++i;
  }
  if (i < block.size()) ex.pipe = block[i++];
  while (i < block.size() && startsWith(block[i], "compile: ")) {
    ex.diagnostics.push_back(block[i].substr(9));
    ++i;
  }
  while (i < block.size() && startsWith(block[i], "warning: ")) {
    ex.warnings.push_back(block[i].substr(9));
    ++i;
  }
  for (std::size_t first = i; i < block.size(); ++i) {
    if (i > first) ex.outcome += '\n';
    ex.outcome += block[i];
  }
  // A kind alone stands for "KIND " (an empty text), whose trailing space a text file keeps
  // badly.
  if (ex.outcome.find(' ') == std::string::npos) ex.outcome += ' ';
  return ex;
}

}  // namespace doc_detail

// The sections and examples of `text`. An example belongs to the section it stands in.
inline CommandsDoc parseCommandsDoc(std::string_view text) {
  CommandsDoc doc;
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  DocSection* section = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int lineNumber = static_cast<int>(i) + 1;
    if (doc_detail::startsWith(line, "### `")) {
      DocSection heading;
      heading.line = lineNumber;
      heading.words = line.substr(4);
      doc.sections.push_back(heading);
      section = &doc.sections.back();
    } else if (doc_detail::startsWith(line, "## ") || doc_detail::startsWith(line, "### ")) {
      section = nullptr;
    } else if (section != nullptr && doc_detail::readKey(line, *section)) {
    } else if (section != nullptr && doc_detail::startsWith(line, "- Signature: `") &&
               line.size() > 15 && line.back() == '`') {
      section->signature = line.substr(14, line.size() - 15);
    } else if (section != nullptr && doc_detail::startsWith(line, "- Served by: ")) {
      section->servedBy = line.substr(13);
    } else if (line == "```pipe") {
      std::vector<std::string> block;
      std::size_t j = i + 1;
      for (; j < lines.size() && lines[j] != "```"; ++j) block.push_back(lines[j]);
      doc.examples.push_back(doc_detail::readExample(lineNumber, block));
      if (section != nullptr) ++section->examples;
      i = j;
    }
  }
  return doc;
}

}  // namespace pipette::data::testing
