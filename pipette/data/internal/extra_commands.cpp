// The extra commands, gathered from their families' files.
//
// Like the built-in families (vocabulary.cpp), every file commands/extra_*.cpp is compiled as
// part of this unit, each with its helpers in a namespace of its own.
#include <array>
#include <span>

#include "pipette/data/internal/extra_command.hpp"

// The families, each with its functions and its rows.
#include "pipette/data/commands/extra_compare.cpp"
#include "pipette/data/commands/extra_list.cpp"
#include "pipette/data/commands/extra_pattern.cpp"
#include "pipette/data/commands/extra_record.cpp"

namespace pipette::data {
namespace {

constexpr std::span<const ExtraCommand> kFamilies[] = {
    extra_compare_family::kRows,
    extra_pattern_family::kRows,
    extra_record_family::kRows,
    extra_list_family::kRows,
};

consteval std::size_t rowCount() {
  std::size_t count = 0;
  for (const auto family : kFamilies) count += family.size();
  return count;
}

// Every row, in the order of the families. A row of its own without words, or one for a
// built-in command with words of its own, is a compile error.
consteval std::array<ExtraCommand, rowCount()> gatherRows() {
  std::array<ExtraCommand, rowCount()> rows{};
  std::size_t at = 0;
  for (const auto family : kFamilies) {
    for (const ExtraCommand& row : family) {
      if ((row.serves == 0) == row.words.empty()) {
        throw "extra commands: a row has words of its own or serves a built-in command";
      }
      // A row without a function is caught by the extras' tests: g++ cannot compare a function's
      // address with null while compiling under -fsanitize=undefined.
      if (row.kinds.empty()) throw "extra commands: a row serves nothing";
      rows[at++] = row;
    }
  }
  return rows;
}

constexpr std::array<ExtraCommand, rowCount()> kRows = gatherRows();

}  // namespace

std::span<const ExtraCommand> extraCommands() noexcept {
  return kRows;
}

Error extraError(std::string_view word, std::string_view what) {
  std::string message(word);
  message += ": ";
  message += what;
  return Error{std::move(message), ErrorCode::InvalidArgument};
}

}  // namespace pipette::data
