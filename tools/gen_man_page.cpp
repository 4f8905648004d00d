// gen_man_page: writes the manual page pipette(1).
//
//   pipette-gen-man-page TEMPLATE OUTPUT
//
// TEMPLATE is the page's prose (share/man/pipette.1.in), in roff. The page is the template with
// the version in place of @VERSION@, the tool's options in place of the line @OPTIONS@ (from the
// options table that the parser and --help read, in its order) and the command words in place of
// the line @COMMANDS@ (from the built-in command set that --commands lists). The build runs it,
// so the page cannot go stale; the test suite formats the result and fails on any warning. A
// template that cannot be read, lacks a marker, or an output that cannot be written: a message
// on stderr and exit status 1.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"
#include "pipette/data/commands.hpp"

#ifndef PIPETTE_VERSION
#error "PIPETTE_VERSION must be defined by the build"
#endif

namespace {

using pipette::cli::OptionSpec;
using pipette::cli::OptionValue;

// `text` as roff prints it: `\` and `-` escaped (`-` as the minus sign that options are written
// with), and, at the start of an input line (`lineStart`), a leading `.` or `'` kept from being
// read as a request.
std::string roffText(std::string_view text, bool lineStart = false) {
  std::string out;
  if (lineStart && !text.empty() && (text.front() == '.' || text.front() == '\'')) out += "\\&";
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// An option's head as the page shows it: `-d, --dataset FILE`, `--color[=WHEN]`.
std::string optionHead(const OptionSpec& optionRow) {
  std::string head;
  if (optionRow.letter != '\0') head += "\\fB\\-" + std::string(1, optionRow.letter) + "\\fR, ";
  head += "\\fB\\-\\-" + roffText(optionRow.name) + "\\fR";
  const std::string value = "\\fI" + roffText(optionRow.valueName) + "\\fR";
  if (optionRow.value == OptionValue::kRequired) head += " " + value;
  if (optionRow.value == OptionValue::kAfterEquals) head += "[=" + value + "]";
  return head;
}

// `text` as lines of roff, each line of it one input line (roff fills them into a paragraph).
std::string roffLines(std::string_view text) {
  std::string out;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out += roffText(text.substr(start, end - start), true) + "\n";
    start = end + 1;
  }
  return out;
}

std::string optionsSection() {
  std::string out;
  for (const OptionSpec& optionRow : pipette::cli::optionTable()) {
    out += ".TP\n" + optionHead(optionRow) + "\n" + roffLines(optionRow.help);
  }
  out += ".TP\n\\fB\\-\\-\\fR\n" + roffLines(pipette::cli::kEndOfOptionsHelp);
  return out;
}

// A command as the page describes it: its signature, its words and the kinds it serves.
std::string commandEntry(const pipette::data::CommandInfo& command) {
  std::string out = ".TP\n\\fB" + roffText(command.signature) + "\\fR\n";
  std::string words;
  for (const std::string_view word : command.words) {
    words += (words.empty() ? "" : ", ") + std::string("\\fB") + roffText(word) + "\\fR";
  }
  out += (command.words.size() > 1 ? "Words: " : "Word: ") + words + ".\n";
  return out + "Serves: " + roffText(command.servedBy) + ".\n";
}

// The built-in commands, then those that the extras add or serve further, which the tool
// compiles against unless --builtin-only is given.
std::string commandsSection() {
  std::string out;
  for (const pipette::data::CommandInfo& command : pipette::data::Commands().List()) {
    out += commandEntry(command);
  }
  std::string extras;
  for (const pipette::data::CommandInfo& command : pipette::data::Commands::Extras().List()) {
    if (command.extra) extras += commandEntry(command);
  }
  if (extras.empty()) return out;
  std::string unless;
  for (const OptionSpec& optionRow : pipette::cli::optionTable()) {
    if (optionRow.id == pipette::cli::OptionId::kBuiltinOnly) {
      unless = ", unless \\fB\\-\\-" + roffText(optionRow.name) + "\\fR is given";
    }
  }
  out += ".SS Extra commands\nCompiled pipes use these too" + unless +
         "; a built-in command listed again here serves more kinds.\n" + extras;
  return out;
}

bool replaceLine(std::string& page, std::string_view marker, const std::string& with) {
  const std::string line = "\n" + std::string(marker) + "\n";
  const std::size_t at = page.find(line);
  if (at == std::string::npos) return false;
  page.replace(at + 1, line.size() - 1, with);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pipette-gen-man-page TEMPLATE OUTPUT\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  if (!in) {
    std::cerr << "pipette-gen-man-page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string page = read.str();
  const std::size_t version = page.find("@VERSION@");
  if (version != std::string::npos) page.replace(version, 9, PIPETTE_VERSION);
  if (version == std::string::npos || !replaceLine(page, "@OPTIONS@", optionsSection()) ||
      !replaceLine(page, "@COMMANDS@", commandsSection())) {
    std::cerr << "pipette-gen-man-page: " << argv[1]
              << " lacks one of the markers @VERSION@, @OPTIONS@, @COMMANDS@\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "pipette-gen-man-page: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
