// gen_commands_doc: writes the parts of docs/commands.md that the command table decides.
//
//   pipette-gen-commands-doc docs/commands.md           the page as it should be, on stdout
//   pipette-gen-commands-doc --write docs/commands.md   the same, written over the page
//
// From the table (commandGroups() and the command set's signatures) it writes the index of words
// (every word once: those that begin with a letter in byte order, then the symbols in byte
// order), and in each command's section, found by its anchor `<a id="CONSTANT"></a>`, the heading
// with the words and the lines "- Signature:", "- Key:" and "- Served by:". Everything else (the
// prose, the arguments, the examples) is the page's own and is copied as it stands. A command
// without a section is reported on stderr with the lines to begin one with, and the exit status
// is 1; so is a page that cannot be read or written. The test suite runs it on the committed
// page and fails when the page is not its output.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pipette/data/commands.hpp"
#include "pipette/data/vocabulary.hpp"

namespace {

using pipette::data::CommandGroup;

// The lines a command's section begins with, after its anchor.
struct SectionHead {
  std::string heading;  // ### `w1`, `w2`
  std::vector<std::string> lines;
};

// `text` with every `|` written as `\|`, as a table cell needs it.
std::string cell(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// A group's words, each once, in definition order.
std::vector<std::string_view> distinctWords(const CommandGroup& group) {
  std::vector<std::string_view> words;
  for (const std::string_view word : group.words) {
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

// The signature of each key: the command set's, or the word for `|` and `:`, which are no
// commands.
std::map<std::int64_t, std::string> signatures() {
  std::map<std::int64_t, std::string> out;
  for (const pipette::data::CommandInfo& command : pipette::data::Commands().List()) {
    if (command.builtin) out[command.key] = command.signature;
  }
  for (const CommandGroup& group : pipette::data::commandGroups()) {
    out.try_emplace(group.key, group.words.front());
  }
  return out;
}

bool beginsWithLetter(std::string_view word) {
  const auto b = static_cast<unsigned char>(word.front());
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

std::vector<std::string> indexRows(const std::map<std::int64_t, std::string>& signature) {
  struct Row {
    std::string_view word;
    const CommandGroup* group;
  };
  std::vector<Row> rows;
  for (const CommandGroup& group : pipette::data::commandGroups()) {
    for (const std::string_view word : distinctWords(group)) rows.push_back({word, &group});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    const bool la = beginsWithLetter(a.word);
    const bool lb = beginsWithLetter(b.word);
    if (la != lb) return la;
    return a.word < b.word;
  });
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    lines.push_back("| `" + cell(row.word) + "` | [`" + cell(signature.at(row.group->key)) +
                    "`](#" + std::string(row.group->name) + ") | " +
                    std::string(row.group->servedBy) + " |");
  }
  return lines;
}

SectionHead sectionHead(const CommandGroup& group, const std::string& signature) {
  SectionHead head;
  head.heading = "### ";
  for (const std::string_view word : distinctWords(group)) {
    if (head.heading.size() > 4) head.heading += ", ";
    head.heading += "`" + std::string(word) + "`";
  }
  head.lines.push_back("- Signature: `" + signature + "`");
  head.lines.push_back("- Key: `" + std::string(group.name) + "` (" + std::to_string(group.key) +
                       ")");
  head.lines.push_back("- Served by: " + std::string(group.servedBy));
  return head;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The page with the index and every section's head written from the table; `missing` gets the
// constants of the commands that have no section.
std::vector<std::string> rewrite(const std::vector<std::string>& page,
                                 std::vector<std::string>& missing) {
  const auto signature = signatures();
  std::map<std::string, SectionHead> heads;
  for (const CommandGroup& group : pipette::data::commandGroups()) {
    heads.emplace(std::string(group.name), sectionHead(group, signature.at(group.key)));
  }
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::string& line = page[i];
    out.push_back(line);
    if (line == "| word | command | served by |" && i + 1 < page.size()) {
      out.push_back(page[++i]);  // the rule under the header
      while (i + 1 < page.size() && startsWith(page[i + 1], "| ")) ++i;
      for (std::string& row : indexRows(signature)) out.push_back(std::move(row));
      continue;
    }
    constexpr std::string_view kAnchor = "<a id=\"";
    if (!startsWith(line, kAnchor)) continue;
    const std::string name =
        line.substr(kAnchor.size(), line.find('"', kAnchor.size()) - kAnchor.size());
    const auto head = heads.find(name);
    if (head == heads.end()) continue;
    seen.insert(name);
    // The anchor, a blank line, the heading, a blank line, then the head's lines.
    for (std::size_t j = i + 1; j < page.size() && j <= i + 8; ++j) {
      if (!startsWith(page[j], "### ")) continue;
      for (std::size_t k = i + 1; k < j; ++k) out.push_back(page[k]);
      out.push_back(head->second.heading);
      i = j;
      if (i + 1 < page.size() && page[i + 1].empty()) out.push_back(page[++i]);
      for (const std::string& headLine : head->second.lines) {
        const std::string_view label = std::string_view(headLine).substr(0, headLine.find(':'));
        if (i + 1 < page.size() && startsWith(page[i + 1], label)) ++i;
        out.push_back(headLine);
      }
      break;
    }
  }
  for (const CommandGroup& group : pipette::data::commandGroups()) {
    if (!seen.contains(std::string(group.name))) missing.emplace_back(group.name);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::string_view(argv[1]) == "--write";
  if (argc != 2 && !write) {
    std::fprintf(stderr, "usage: pipette-gen-commands-doc [--write] docs/commands.md\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pipette-gen-commands-doc: cannot read %s\n", path);
    return 1;
  }
  std::vector<std::string> page;
  for (std::string line; std::getline(in, line);) page.push_back(line);
  in.close();

  std::vector<std::string> missing;
  const std::vector<std::string> out = rewrite(page, missing);
  std::ostringstream text;
  for (const std::string& line : out) text << line << '\n';
  if (write) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text.str();
    if (!file.flush()) {
      std::fprintf(stderr, "pipette-gen-commands-doc: cannot write %s\n", path);
      return 1;
    }
  } else {
    std::cout << text.str();
  }
  const auto signature = signatures();
  for (const std::string& name : missing) {
    for (const CommandGroup& group : pipette::data::commandGroups()) {
      if (group.name != name) continue;
      const SectionHead head = sectionHead(group, signature.at(group.key));
      std::fprintf(stderr, "pipette-gen-commands-doc: %s has no section; begin one with\n\n",
                   name.c_str());
      std::fprintf(stderr, "<a id=\"%s\"></a>\n\n%s\n\n", name.c_str(), head.heading.c_str());
      for (const std::string& line : head.lines) std::fprintf(stderr, "%s\n", line.c_str());
      std::fprintf(stderr, "\n");
    }
  }
  return missing.empty() ? 0 : 1;
}
