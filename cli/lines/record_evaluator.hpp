// record_evaluator.hpp: what one record of the lines mode gives.
//
// Internal to the pipette tool. A RecordEvaluator decodes one input line as a record, runs the
// program over it (the --where pipes, then the --set pipes or PIPE) and writes the record's
// output line and its messages into buffers of the caller's, so that the same work serves the
// sequential mode (which writes them at once) and the parallel one (which writes each chunk's
// buffers in input order). What a record gives is described in run.hpp.
//
// Decoding reads only what the pipes need: when every pipe is compiled and begins with
// `index:KEY`, and there are at most kMemberReads of them, each reads its one member of the
// record (after the whole line is checked as JSON); otherwise the record is decoded whole, once.
// Either way the values, messages and errors are those of the dataset reader.
//
// Thread safety: one RecordEvaluator per thread; several may share one program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/input/line_reader.hpp"
#include "cli/lines/program.hpp"
#include "cli/lines/record_members.hpp"
#include "cli/lines/record_output.hpp"
#include "cli/lines/record_splice.hpp"
#include "pipette/data/internal/kept_evaluation.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/record_reader.hpp"

namespace pipette::cli {

// Where a record stands: its input's name for locations (empty: "line N") and its line number.
struct RecordPlace {
  std::string_view input;
  std::uint64_t number = 0;
};

class RecordEvaluator {
 public:
  // Pipes that each read one member, beyond which the record is decoded whole instead: each
  // member read checks the whole line again, which costs less than building every member of the
  // record for up to about four pipes on records of two members and eight on records of twenty
  // (callgrind, pipette -l over 100,000 records).
  static constexpr std::size_t kMemberReads = 4;

  // Allocates nothing: what the program needs is set up at the first record, where running out
  // of memory fails that record.
  explicit RecordEvaluator(const LinesProgram& program) noexcept;

  // Runs the program over the record at `place` and appends its output line (if any) to `out`
  // and its messages to `messages`; `counts` gets the record. REQUIRES: LineReader::kPadding
  // bytes after the line can be read. Never throws: running out of memory fails the record with
  // "out of memory", and no part of its output line is left.
  void run(const RecordPlace& place, const Line& line, std::string& out,
           std::vector<RecordMessage>& messages, LinesCounts& counts) noexcept;

  // Whether the last record's output line is its input line unchanged, which run() did not copy
  // into `out`: a --set record whose evaluation ran out of memory, whose line may be most of the
  // memory there is. The caller writes the line and a line feed after what `out` holds.
  [[nodiscard]] bool lineUnchanged() const noexcept { return lineUnchanged_; }

  // Whether the last record failed for want of memory so badly that not even its failure could be
  // reported: it left neither a line nor a message, and the run cannot go on aligned.
  [[nodiscard]] bool lost() const noexcept { return lost_; }

 private:
  // What a record wrote: nothing, a line in the output, or its line unchanged, left to the
  // caller (see lineUnchanged()).
  enum class Written { kNothing, kLine, kUnchanged, kCounted };
  // How a failed record's line is written unchanged: copied into the output, or left to the
  // caller.
  enum class Unchanged { kCopied, kLeftToCaller };
  // Where a record failed: reading it, in a --set, or in PIPE.
  enum class Stage { kRead, kSet, kPipe };

  // The pipes in the order they run, and how the record is read for them.
  void prepare();
  Written evaluate(std::string_view text);
  // PIPE alone, compiled: the record read and the pipe evaluated as EvaluateJSON does it.
  Written evaluateJSON(std::string_view text);
  // What PIPE alone gives: its warnings, its result written or its failure.
  Written writeEvaluation(const data::Evaluation& evaluation, std::string_view text);
  // PIPE alone over a record that could not be read (`failure`: the reader's error).
  [[gnu::cold]] Written failRead(const data::Result& failure, std::string_view text);
  // Lets go of the decoded record (before a failure is written, which may need the room).
  [[gnu::always_inline]] inline void releaseRecord() noexcept;
  // Lets go of the room kept from record to record, for the same reason.
  void releaseRoom() noexcept;
  // Decodes the record as the pipes need it; false, reported, when it is no JSON object.
  bool decode(std::string_view text);
  // Evaluates pipe `index` (of pipes_) over the record; its messages are reported. The result,
  // valid until the next evaluation, or null when the pipe failed.
  const data::Value* evaluatePipe(std::size_t index, std::string_view text);
  Written setFields(std::string_view text);
  // Sets `json` to the JSON text of `value`, the result of `pipe`; false, reported, for a value
  // without one.
  bool appendJson(std::string& json, const data::Value& value, const LinesPipe& pipe);
  Written writeLine(std::string_view text);
  Written writeResult(const data::Value& value);
  // The row of --tsv or --csv, the columns' pipes from pipes_[first] on.
  Written writeRow(std::size_t first, std::string_view text);
  // A record that failed at `stage` (`text`: its line, when it was read): what --where, --set
  // or PIPE make of it.
  Written failRecord(Stage stage, std::optional<std::string_view> text,
                     Unchanged unchanged = Unchanged::kCopied);

  // Reports a message of the record, about `pipe` (null: about the record).
  void report(const LinesPipe* pipe, std::string_view message);
  void report(const LinesPipe* pipe, const data::Diagnostic& d);
  // The warning of a --where whose result is no boolean, which drops the record.
  void warnNotBoolean(const LinesPipe& pipe, const data::Value& result);
  // The warning of a --sum whose result is no number, which is not counted.
  void warnNotNumber(const data::Value& result);
  // A warning of the record, as --missing asks: written, counted or left out.
  void warn(const LinesPipe* pipe, const data::Diagnostic& d);
  void startMessage(const LinesPipe* pipe);

  const LinesProgram& program_;
  std::vector<const LinesPipe*> pipes_;  // in the order they run: --where, --set, PIPE
  bool readMembers_ = false;
  std::vector<std::string_view> memberKeys_;  // when members are read: each pipe's key, in order
  bool pipeAlone_ = false;  // PIPE compiled, without --where or --set: see evaluateJSON
  std::optional<std::string_view> pipeKey_;  // PIPE alone's leading index key
  bool stringsAsText_ = false;  // a string result is written as its bytes and a line feed
  data::RecordReader reader_;
  // The record being evaluated.
  RecordPlace place_;
  std::string* out_ = nullptr;
  std::vector<RecordMessage>* messages_ = nullptr;
  LinesCounts* counts_ = nullptr;
  std::size_t mark_ = 0;
  Stage stage_ = Stage::kRead;  // how far the record has got: read, or past every --where
  bool failed_ = false;
  bool lost_ = false;
  bool lineUnchanged_ = false;
  std::optional<data::Value> record_;  // decoded whole
  std::optional<data::Value> member_;  // the first pipe's member, when members are read
  bool memberFound_ = false;
  // Room reused from record to record.
  std::vector<std::string> jsonTexts_;
  std::vector<FieldValue> fields_;
  SpliceScratch splice_;
  std::string row_;
  std::string cell_;
  // The last evaluation and the strings its steps wrote into, kept for the next record.
  data::Evaluation kept_;
  data::StringRooms rooms_;
};

}  // namespace pipette::cli
