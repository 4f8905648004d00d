/*
 * Appends one cell to a row, quoted where CSV needs it or escaped byte by byte otherwise, keeping
 * its content distinct from separators.
 */
#include "cli/lines/record_columns.hpp"

namespace pipette::cli {

void appendCell(std::string& row, std::string_view cell, ColumnFormat format) {
  if (format == ColumnFormat::kCsv) {
    if (cell.find_first_of(",\"\n\r") == std::string_view::npos) {
      row.append(cell);
      return;
    }
    row.push_back('"');
    for (const char c : cell) {
      // The cell a"b comes out as "a""b".
      if (c == '"') row.push_back('"');
      row.push_back(c);
    }
    row.push_back('"');
    return;
  }
  for (const char c : cell) {
    switch (c) {
      case '\t':
        row.append("\\t");
        break;
      case '\n':
        row.append("\\n");
        break;
      case '\r':
        row.append("\\r");
        break;
      // Without this, a backslash followed by n would look like an escaped line feed.
      case '\\':
        row.append("\\\\");
        break;
      default:
        row.push_back(c);
    }
  }
}

}  // namespace pipette::cli
