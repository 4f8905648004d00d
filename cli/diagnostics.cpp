#include "cli/diagnostics.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "cli/output.hpp"
#include "pipette/base/utf8.hpp"

namespace pipette::cli {
namespace {

// The widest line of a pipe shown whole; a longer one is cut to a window around the part, with
// this many columns of context on each side.
constexpr std::size_t kMaxShownColumns = 120;
constexpr std::size_t kContextColumns = 40;
// The bytes of a line decoded on each side of the part. A character takes at most four bytes
// and at least one column, so a line that reaches further is longer than kMaxShownColumns and
// is cut well inside them: what lies beyond is never shown, and a line with many diagnostics is
// not decoded whole for each one.
constexpr std::size_t kReachBytes = 4 * (kMaxShownColumns + 2);

// One character of the shown line: where its bytes begin, its text as shown, and its columns.
struct Cell {
  std::size_t offset;
  std::string shown;
  bool tab;
};

// The characters of text[begin, end) as a message would show them.
std::vector<Cell> cellsOf(std::string_view text, std::size_t begin, std::size_t end) {
  std::vector<Cell> cells;
  for (std::size_t pos = begin; pos < end;) {
    const base::Utf8Char c = base::decodeUtf8(text.substr(0, end), pos);
    Cell cell{pos, {}, text[pos] == '\t'};
    if (cell.tab) {
      cell.shown = "\t";
    } else {
      appendMessageText(cell.shown, text.substr(pos, c.size));
    }
    cells.push_back(std::move(cell));
    pos += c.size;
  }
  return cells;
}

// The columns a cell takes: one for a character, those of its escape otherwise.
std::size_t columnsOf(const Cell& cell) {
  if (cell.tab) return 1;
  const base::Utf8Char c = base::decodeUtf8(cell.shown, 0);
  return c.size == cell.shown.size() ? 1 : cell.shown.size();
}

// The fix-it line: the replacement of `fix` under the place it goes, when that place is among
// the cells shown (from, to).
// `cellsEnd` is the offset where the cells end.
void appendFix(std::string& out, const data::Fix& fix, const std::vector<Cell>& cells,
               std::size_t from, std::size_t to, std::size_t cellsEnd, std::size_t indent,
               Style style) {
  const std::size_t shownBegin = from < cells.size() ? cells[from].offset : cellsEnd;
  const std::size_t shownEnd = to < cells.size() ? cells[to].offset : cellsEnd;
  if (fix.replacement.empty() || fix.offset < shownBegin || fix.offset > shownEnd) return;
  out.append("  ").append(indent, ' ');
  for (std::size_t i = from; i < to && cells[i].offset < fix.offset; ++i) {
    if (cells[i].tab) {
      out.push_back('\t');
    } else {
      out.append(columnsOf(cells[i]), ' ');
    }
  }
  std::string shown;
  appendMessageText(shown, fix.replacement);
  appendStyled(out, style, Role::kCaret, shown);
  out.push_back('\n');
}

// The bytes of the line of `d`'s part that are decoded: [begin, end), the part and at most
// kReachBytes on each side, within the line; `partEnd` where the part ends on the line; `cut`
// when the line goes on beyond them. Only the bytes within reach are looked at, so that a long
// line with many diagnostics is not searched whole for each one. The first `prefix` bytes
// belong to the first line, as for appendPart.
struct Reach {
  std::size_t begin;
  std::size_t end;
  std::size_t partEnd;
  bool cut;
};

Reach reachOf(std::string_view pipe, const data::Diagnostic& d, std::size_t prefix) {
  Reach reach{d.offset > kReachBytes ? d.offset - kReachBytes : 0, 0, 0, false};
  reach.cut = reach.begin > 0;
  if (d.offset > prefix) {
    const std::size_t from = std::max(reach.begin, prefix);
    const std::size_t newline = pipe.substr(from, d.offset - from).rfind('\n');
    if (newline != std::string_view::npos) {
      reach.begin = from + newline + 1;
      reach.cut = false;
    }
  }
  const std::size_t start = std::max(d.offset, prefix);
  const std::size_t partLimit = d.offset + d.length;
  const std::size_t searched = std::max(start, partLimit) + kReachBytes + 1 - start;
  const std::size_t newline = pipe.substr(start, searched).find('\n');
  const std::size_t lineEnd = newline != std::string_view::npos ? start + newline
                              : start + searched < pipe.size()  ? std::string_view::npos
                                                                : pipe.size();
  reach.partEnd = std::min(lineEnd, partLimit);
  if (lineEnd - reach.partEnd > kReachBytes) {
    reach.end = reach.partEnd + kReachBytes;
    reach.cut = true;
  } else {
    reach.end = lineEnd;
  }
  return reach;
}

// The line of the pipe that holds the part of `d`, and the caret line under it, and the fix-it
// line when `d` has a fix. The first
// `prefix` bytes (an option and a KEY before the pipe) belong to the first line whatever they
// hold: only the pipe's own line feeds break it.
void appendPart(std::string& out, const data::Diagnostic& d, std::string_view pipe, Style style,
                std::size_t prefix = 0) {
  const Reach reach = reachOf(pipe, d, prefix);
  const std::size_t cellsBegin = reach.begin;
  const std::size_t cellsEnd = reach.end;
  const std::size_t partEnd = reach.partEnd;
  const std::vector<Cell> cells = cellsOf(pipe, cellsBegin, cellsEnd);

  // Columns of the whole line, and those of the part.
  std::vector<std::size_t> column(cells.size() + 1, 0);
  for (std::size_t i = 0; i < cells.size(); ++i) column[i + 1] = column[i] + columnsOf(cells[i]);
  std::size_t first = cells.size();  // the part's first and last+1 cells
  std::size_t last = cells.size();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (first == cells.size() && cells[i].offset >= d.offset) first = i;
    if (cells[i].offset < partEnd) last = i + 1;
  }
  if (last < first) last = first;

  // The window of cells shown.
  std::size_t from = 0;
  std::size_t to = cells.size();
  if (reach.cut || column.back() > kMaxShownColumns) {
    while (from < first && column[first] - column[from] > kContextColumns) ++from;
    while (to > last && column[to] - column[std::max(last, first)] > kContextColumns) --to;
  }
  const std::string_view cutBefore = from > 0 ? "..." : "";
  out.append("  ").append(cutBefore);
  for (std::size_t i = from; i < to; ++i) out.append(cells[i].shown);
  if (to < cells.size()) out.append("...");
  out.push_back('\n');

  out.append("  ").append(cutBefore.size(), ' ');
  for (std::size_t i = from; i < first && i < to; ++i) {
    if (cells[i].tab) {
      out.push_back('\t');
    } else {
      out.append(columnsOf(cells[i]), ' ');
    }
  }
  const std::size_t end = std::min(last, to);
  const std::size_t width = end > first ? column[end] - column[first] : 1;
  std::string caret(1, '^');
  caret.append(width - 1, '~');
  appendStyled(out, style, Role::kCaret, caret);
  out.push_back('\n');
  if (d.fix) appendFix(out, *d.fix, cells, from, to, cellsEnd, cutBefore.size(), style);
}

}  // namespace

void appendDiagnostic(std::string& out, const data::Diagnostic& d, std::string_view pipe,
                      Style style, std::string_view given, std::string_view label) {
  const bool error = d.severity == data::Severity::Error;
  appendStyled(out, style, error ? Role::kError : Role::kWarning,
               std::string(data::to_string(d.severity)) + ":");
  out.push_back(' ');
  if (style.color) out.append(styleStart(Role::kMessage));
  const bool aboutNoPart =
      (d.command == 0 && d.length == 0 && d.offset == 0) || d.offset > pipe.size();
  if (aboutNoPart && !label.empty()) {
    appendMessageText(out, label);
    out.append(": ");
  }
  appendMessageText(out, d.message);
  if (style.color) out.append(kStyleReset);
  out.push_back('\n');
  if (aboutNoPart) return;
  if (!given.empty()) {
    // The option and the pipe as one line, the part moved along with it.
    data::Diagnostic shifted = d;
    shifted.offset += given.size();
    if (shifted.fix) shifted.fix->offset += given.size();
    const std::string shown = std::string(given) + std::string(pipe);
    return appendPart(out, shifted, shown, style, given.size());
  }
  appendPart(out, d, pipe, style);
}

std::optional<std::string> fixedPipe(std::string_view pipe, const data::Commands& commands,
                                     Style style, std::string& messages) {
  // Each round mends at least one fault, and a pipe has few; past this many something keeps
  // undoing its own fix.
  constexpr int kMaxRounds = 8;
  std::string text(pipe);
  for (int round = 0; round < kMaxRounds; ++round) {
    const data::Compilation compiled = data::Compile(text, commands);
    if (round > 0 && !compiled.diagnostics.empty()) {
      messages.append("pipette: --fix: in the fixed pipe:\n");
    }
    bool fixes = false;
    for (const data::Diagnostic& d : compiled.diagnostics) {
      appendDiagnostic(messages, d, text, style);
      fixes = fixes || d.fix.has_value();
    }
    if (!fixes) {
      if (compiled.ok()) return text;
      for (const data::Diagnostic& d : compiled.diagnostics) {
        if (d.severity != data::Severity::Error) continue;
        messages.append("pipette: --fix: no fix for: ");
        appendMessageText(messages, d.message);
        messages.push_back('\n');
        break;
      }
      return std::nullopt;
    }
    const data::Result fixed = data::ApplyFixes(text, compiled.diagnostics);
    if (!fixed.ok()) {
      messages.append("pipette: --fix: ");
      appendMessageText(messages, fixed.message());
      messages.push_back('\n');
      return std::nullopt;
    }
    text = fixed.value().asString();
  }
  messages.append("pipette: --fix: the fixes do not settle\n");
  return std::nullopt;
}

void appendRecordDiagnostic(std::string& out, const data::Diagnostic& d, Style style) {
  if (d.command != 0) out.append("command ").append(std::to_string(d.command)).append(": ");
  const bool warning = d.severity == data::Severity::Warning;
  appendStyled(out, style, warning ? Role::kWarning : Role::kError,
               warning ? "warning:" : "error:");
  out.push_back(' ');
  appendMessageText(out, d.message);
  out.push_back('\n');
}

}  // namespace pipette::cli
