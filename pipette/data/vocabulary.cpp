// The command vocabulary and the table of built-in commands, gathered from the families' files.
//
// Every file of commands/ is compiled as part of this unit, not on its own: its rows must be
// known here when the program is compiled, so that the table is checked and the lexer's word
// index laid out before the program runs. Each family keeps its helpers in a namespace of its
// own, so that their names cannot meet.
#include "pipette/data/vocabulary.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "pipette/data/commands/command_rows.hpp"
#include "pipette/data/internal/command_table.hpp"
#include "pipette/tokenizer/internal/static_vocabulary.hpp"

// The families, each with its functions and its rows.
#include "pipette/data/commands/boolean_nil_map.cpp"
#include "pipette/data/commands/float.cpp"
#include "pipette/data/commands/integer.cpp"
#include "pipette/data/commands/pipe_words.cpp"
#include "pipette/data/commands/string_affix.cpp"
#include "pipette/data/commands/string_case.cpp"
#include "pipette/data/commands/string_convert.cpp"
#include "pipette/data/commands/string_digest.cpp"
#include "pipette/data/commands/string_encoding.cpp"
#include "pipette/data/commands/string_json.cpp"
#include "pipette/data/commands/string_layout.cpp"
#include "pipette/data/commands/string_value.cpp"

namespace pipette::data {
namespace {

using C = BuiltinCommand;
using F = KindFunctions;

constexpr std::span<const C> kFamilies[] = {
    pipe_words_family::kRows,    string_value_family::kRows,    string_convert_family::kRows,
    string_json_family::kRows,   string_case_family::kRows,     string_affix_family::kRows,
    string_layout_family::kRows, string_encoding_family::kRows, string_digest_family::kRows,
    integer_family::kRows,       float_family::kRows,           boolean_nil_map_family::kRows,
};

// The number of word groups: the rows that define a command.
consteval std::size_t groupCount() {
  std::size_t count = 0;
  for (const std::span<const C> family : kFamilies) {
    for (const C& row : family) count += row.order > 0 ? 1 : 0;
  }
  return count;
}

// Adds the functions of `more` to `serve`; a kind served twice is a compile error.
consteval void addFunctions(F& serve, const F& more) {
  const auto add = [](auto& slot, const auto& function) {
    if (!function.served) return;
    if (slot.served) throw "command table: two rows serve one kind of one command";
    slot = function;
  };
  add(serve.string, more.string);
  add(serve.integer, more.integer);
  add(serve.floating, more.floating);
  add(serve.boolean, more.boolean);
  add(serve.nil, more.nil);
  add(serve.map, more.map);
}

// The rows that define a command, in order of their places, each with the functions that other
// families add to it. Places that do not run from 1 without gaps, a row that adds functions to a
// key no row defines, and a kind served twice are compile errors.
consteval std::array<C, groupCount()> gatherCommands() {
  std::array<C, groupCount()> commands{};
  for (const std::span<const C> family : kFamilies) {
    for (const C& row : family) {
      if (row.order <= 0) continue;
      if (static_cast<std::size_t>(row.order) > commands.size()) {
        throw "command table: the places run from 1 without gaps";
      }
      C& place = commands[static_cast<std::size_t>(row.order) - 1];
      if (place.order != 0) throw "command table: two rows have one place";
      if (row.words.empty()) throw "command table: a command without words";
      place = row;
    }
  }
  for (const std::span<const C> family : kFamilies) {
    for (const C& row : family) {
      if (row.order > 0) continue;
      C* defined = nullptr;
      for (C& command : commands) {
        if (command.key == row.key) defined = &command;
      }
      if (defined == nullptr || defined->role != CommandRole::Functions) {
        throw "command table: functions for a key no command row defines";
      }
      addFunctions(defined->serve, row.serve);
    }
  }
  return commands;
}

// Every built-in command, in the order the vocabulary defines its words.
constexpr std::array<C, groupCount()> kCommands = gatherCommands();

// Whether the keys of the rows and the quoted string's together run from 1 to the largest
// without a gap, each once.
consteval bool keysRunWithoutGaps(tokenizer::TokenKey last) {
  for (tokenizer::TokenKey key = 1; key <= last; ++key) {
    std::size_t rows = 0;
    for (const C& command : kCommands) rows += command.key == key ? 1 : 0;
    if (rows != (key == PipeQuote ? 0u : 1u)) return false;
  }
  return true;
}

consteval tokenizer::TokenKey largestKey() {
  tokenizer::TokenKey last = PipeQuote;
  for (const C& command : kCommands) last = command.key > last ? command.key : last;
  return last;
}

static_assert(keysRunWithoutGaps(largestKey()),
              "command keys run from 1 without gaps, each once; 3 is the quoted string's");

// Each key's row, by key.
constexpr std::array<const C*, largestKey() + 1> kCommandOfKey = [] {
  std::array<const C*, largestKey() + 1> rows{};
  for (const C& command : kCommands) rows[static_cast<std::size_t>(command.key)] = &command;
  return rows;
}();

// The "served by" text of a row, built when the program is compiled.
struct ServedBy {
  // The size is ample for a row that sets all six functions: "string, integer, float, boolean,
  // nil, map" takes 41 characters. A longer text would make at() throw, which is not allowed while
  // a constant is computed, so the build would fail instead of the text being cut.
  std::array<char, 48> bytes{};
  std::size_t size = 0;

  // Writes the separator before every name but the first, so no trailing comma has to be removed.
  // Appending "string" and then "nil" gives "string, nil" with size 11.
  constexpr void append(std::string_view text) {
    if (size > 0) {
      bytes.at(size++) = ',';
      bytes.at(size++) = ' ';
    }
    for (const char c : text) bytes.at(size++) = c;
  }
};

constexpr ServedBy servedBy(const C& command) {
  ServedBy text;
  if (command.role != CommandRole::Functions) {
    text.append("evaluator");
    return text;
  }
  const F& f = command.serve;
  if (f.string.served) text.append("string");
  if (f.integer.served) text.append("integer");
  if (f.floating.served) text.append("float");
  if (f.boolean.served) text.append("boolean");
  if (f.nil.served) text.append("nil");
  if (f.map.served) text.append("map");
  if (!f.any()) text.append("none");
  return text;
}

// The groups with their "served by" texts, made on first use rather than when the program is
// compiled: whether a function pointer is null is no constant expression where the compiler may
// not assume that nothing lies at address 0 (g++ with -fsanitize=undefined).
struct Groups {
  std::array<ServedBy, kCommands.size()> servedBy{};
  std::array<CommandGroup, kCommands.size()> groups{};

  Groups() noexcept {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
      servedBy[i] = data::servedBy(kCommands[i]);
      groups[i] = CommandGroup{kCommands[i].key, kCommands[i].constant, kCommands[i].words,
                               std::string_view(servedBy[i].bytes.data(), servedBy[i].size)};
    }
  }
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;
};

// Trivially destructible, so it is never destroyed: usable from destructors at exit.
const Groups& groupsTable() noexcept {
  static const Groups table;
  return table;
}

// The words laid out and filed once, when the program is compiled: every configuration that
// initTokenizer builds refers to them as they stand.
namespace lexer = tokenizer::internal;
// The word and group counts are template arguments, so they must be constants; taking them from
// the same table that is passed in keeps the sizes in step with the rows.
constexpr auto kVocabulary =
    lexer::makeStaticVocabulary<lexer::staticWordCount(kCommands),
                                lexer::staticGroupCount(kCommands)>(kCommands);

}  // namespace

std::span<const CommandGroup> commandGroups() noexcept {
  return groupsTable().groups;
}

std::span<const BuiltinCommand> builtinCommands() noexcept {
  return kCommands;
}

constexpr tokenizer::TokenKey kLastBuiltinKey = largestKey();
constexpr std::span<const BuiltinCommand* const> kBuiltinCommandOfKey = kCommandOfKey;

std::string_view servedByText(const BuiltinCommand& command) noexcept {
  const auto index = static_cast<std::size_t>(&command - kCommands.data());
  return groupsTable().groups[index].servedBy;
}

// Each call makes a new tokenizer owned by the caller, while the vocabulary behind it is the one
// shared constant.
std::unique_ptr<tokenizer::Tokenizer> initTokenizer() {
  auto parser = tokenizer::Tokenizer::New();
  // The vocabulary needs both settings: words such as base64_encode and strip_tags contain
  // underscores, and md5, sha256 and base64 contain digits.
  parser->AllowKeywordUnderscore().AllowNumbersInKeyword();
  // The groups in order, as one DefineTokens call for each would define them. The words are
  // constants of the program, so the configuration refers to them without copies.
  lexer::defineStaticVocabulary(*parser, kVocabulary);
  // Quoted text opens and closes with a double quote, and a backslash escapes within it. The
  // quoted texts given for PAD and BREAK above are written in this same form.
  parser->DefineStringToken(PipeQuote, "\"", "\"").SetEscapeSymbol(tokenizer::BackSlash);
  return parser;
}

}  // namespace pipette::data
