// record_columns.hpp: records written as rows of columns, one per pipe (--tsv, --csv).
//
// Internal to the pipette tool. With --tsv or --csv and one or more `-e PIPE`, each record gives
// one row: the result of each pipe in its text form (its JSON text with --json), in the order of
// the pipes, written as a cell of the format:
//   --tsv   cells apart by a tab; a tab, line feed, carriage return or backslash in a cell is
//           written as \t, \n, \r or \\, so that every row is one line and every tab a border.
//   --csv   cells apart by a comma (RFC 4180): a cell that holds a comma, a double quote, a line
//           feed or a carriage return is written between double quotes, with each double quote
//           in it doubled; others as they are. Rows end with a line feed.
// --header NAME,... first writes a row of those names, in the same form.
#pragma once

#include <string>
#include <string_view>

#include "cli/options.hpp"

namespace pipette::cli {

// Appends `cell` to `row` in `format`'s form (after the separator, which the caller writes).
void appendCell(std::string& row, std::string_view cell, ColumnFormat format);

// The separator of `format`'s cells.
[[nodiscard]] constexpr char cellSeparator(ColumnFormat format) noexcept {
  return format == ColumnFormat::kCsv ? ',' : '\t';
}

}  // namespace pipette::cli
