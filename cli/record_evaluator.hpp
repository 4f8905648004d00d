// record_evaluator.hpp: what one record of the lines mode gives.
//
// Internal to the pipette tool. A RecordEvaluator decodes one input line as a record, evaluates the
// pipe over it and writes the record's output line and its messages into buffers of the caller's,
// so that the same work serves the sequential mode (which writes them at once) and the parallel
// one (which writes each chunk's buffers in input order). What a record gives is described in
// lines.hpp.
//
// Decoding reads only what the pipe needs: a compiled pipe whose first command is `index:KEY`
// reads the one member KEY of the record (after the whole line is checked as JSON), any other the
// whole record; either way the values, messages and errors are those of the dataset reader.
//
// Thread safety: one RecordEvaluator per thread; several may share one compiled pipe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/line_reader.hpp"
#include "cli/lines.hpp"
#include "cli/output.hpp"
#include "pipette/data/text/json_records.hpp"

namespace pipette::cli {

// A message of a record: its line of standard error, and where in the output it belongs: all of
// a record's messages come before its output line, so that both streams stay in order when they
// go to the same place.
struct RecordMessage {
  std::size_t outputMark;  // the size of the output buffer before the record's line
  std::string text;        // "line N: ...", with its line feed
};

class RecordEvaluator {
 public:
  RecordEvaluator(const LinesPipe& pipe, OutputForm form) : pipe_(pipe), form_(form) {}

  // Evaluates the record of input line `number` and appends its output line to `out` and its
  // messages to `messages`. REQUIRES: LineReader::kPadding bytes after the line can be read. Returns false when the record failed. Never throws: running out of
  // memory fails the record with "out of memory", and no part of its output line is left.
  bool run(std::uint64_t number, const Line& line, std::string& out,
           std::vector<RecordMessage>& messages) noexcept;

  // Whether the last record failed for want of memory so badly that not even its failure could be
  // reported: it left neither a line nor a message, and the run cannot go on aligned.
  [[nodiscard]] bool lost() const noexcept { return lost_; }

 private:
  void evaluate(std::string_view text);
  // Reports and writes what the compiled pipe gave.
  void finish(const data::Evaluation& evaluation);
  void evaluateLeniently(const data::Value& record);
  void report(std::string_view kind, std::string_view message);
  void report(const data::Diagnostic& d);
  void write(const data::Value& value);
  void fail(std::string_view message);
  void writeNil();

  const LinesPipe& pipe_;
  OutputForm form_;
  data::RecordReader reader_;
  // The record being evaluated.
  std::uint64_t number_ = 0;
  std::string* out_ = nullptr;
  std::vector<RecordMessage>* messages_ = nullptr;
  std::size_t mark_ = 0;
  bool failed_ = false;
  bool lost_ = false;
};

}  // namespace pipette::cli
