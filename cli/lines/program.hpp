// program.hpp: what the lines mode runs over each record, and what became of the records.
//
// Internal to the pipette tool. The types every part of the lines mode shares: the program (the
// --where pipes, the --set fields and PIPE, with the output form and the style of the messages),
// built once from the command line (prepare.hpp) and only read after that, by every thread; and
// the counts of the records, which --stats and the exit status read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/lines/record_aggregate.hpp"
#include "cli/lines/record_tally.hpp"
#include "cli/options.hpp"
#include "cli/output.hpp"
#include "cli/set_path.hpp"
#include "cli/style.hpp"
#include "pipette/data/pipe.hpp"

namespace pipette::cli {

// One pipe of the program: compiled, or with --lenient (compiled null) its text for Transform.
struct LinesPipe {
  const data::Pipe* compiled = nullptr;
  std::string text;
  // How its messages name it ("--set PATH", "--where 2"); empty for PIPE.
  std::string label;
};

// One --set: the pipe and the member it writes (a --delete: the member, and no pipe).
struct SetField {
  LinesPipe pipe;
  SetPath path;
};

// What runs over each record.
struct LinesProgram {
  std::vector<LinesPipe> where;
  std::vector<SetField> set;
  std::vector<SetField> removed;  // --delete PATH (no pipe)
  std::optional<LinesPipe> pipe;  // PIPE, or that of --count-by or --sum; never with --set
  AggregateKind aggregate = AggregateKind::kNone;  // what PIPE's results are for
  // --tsv or --csv: the pipes of the columns (no PIPE then), and the names of --header.
  ColumnFormat columnFormat = ColumnFormat::kNone;
  std::vector<LinesPipe> columns;
  std::vector<std::string> header;
  bool strictSet = false;
  OutputForm form;                            // of PIPE's results
  Style style;                                // of the messages
  MissingMode missing = MissingMode::kCount;  // what becomes of the records' warnings
};

// What became of the records.
struct LinesCounts {
  std::uint64_t read = 0;     // records (non-blank lines)
  std::uint64_t written = 0;  // that wrote a line
  std::uint64_t counted = 0;  // whose result --count-by or --sum took (they write no line)
  std::uint64_t dropped = 0;  // that wrote none, and were not counted
  std::uint64_t failed = 0;   // that had an error (written or dropped)
  WarningTally warnings;      // with --missing=count: the warnings, counted
  RecordAggregate aggregate;  // with --count-by or --sum: the results, added up
  // Adds the counts of records that come after these. Throws std::bad_alloc when memory runs out
  // for a warning not seen before.
  void add(const LinesCounts& other) {
    read += other.read;
    written += other.written;
    counted += other.counted;
    dropped += other.dropped;
    failed += other.failed;
    warnings.merge(other.warnings);
    aggregate.merge(other.aggregate);
  }
};

}  // namespace pipette::cli
