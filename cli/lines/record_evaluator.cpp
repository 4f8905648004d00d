#include "cli/lines/record_evaluator.hpp"

#include <new>
#include <stdexcept>

#include "cli/diagnostics.hpp"
#include "cli/lenient.hpp"
#include "cli/lines/record_columns.hpp"
#include "cli/lines/record_splice.hpp"
#include "cli/output.hpp"
#include "pipette/data/limits.hpp"
#include "pipette/data/text/json_writer.hpp"

namespace pipette::cli {
namespace {

static_assert(LineReader::kPadding >= data::RecordReader::kPadding,
              "the records of the lines mode are read where they stand");

}  // namespace

RecordEvaluator::RecordEvaluator(const LinesProgram& program) noexcept : program_(program) {}

void RecordEvaluator::prepare() {
  std::vector<const LinesPipe*> pipes;
  for (const LinesPipe& pipe : program_.where) pipes.push_back(&pipe);
  for (const SetField& field : program_.set) pipes.push_back(&field.pipe);
  if (program_.pipe) pipes.push_back(&*program_.pipe);
  for (const LinesPipe& column : program_.columns) pipes.push_back(&column);
  bool readMembers = !pipes.empty() && pipes.size() <= kMemberReads;
  std::vector<std::string_view> memberKeys;
  for (const LinesPipe* pipe : pipes) {
    const std::optional<std::string_view> key =
        pipe->compiled != nullptr ? pipe->compiled->leadingIndexKey() : std::nullopt;
    readMembers = readMembers && key;
    if (readMembers) memberKeys.push_back(*key);
  }
  jsonTexts_.resize(program_.set.size());
  readMembers_ = readMembers;
  memberKeys_ = std::move(memberKeys);
  pipeAlone_ = program_.where.empty() && program_.set.empty() && program_.pipe &&
               program_.pipe->compiled != nullptr;
  if (pipeAlone_) pipeKey_ = program_.pipe->compiled->leadingIndexKey();
  stringsAsText_ =
      program_.aggregate == AggregateKind::kNone && !program_.form.json && !program_.form.kind;
  pipes_ = std::move(pipes);
}

inline void RecordEvaluator::releaseRecord() noexcept {
  record_.reset();
  member_.reset();
  // The kept evaluation outlives the record only as a string's buffer for the next one: a value
  // of another kind may hold part of the record, and a long text more than a record should keep.
  constexpr std::size_t kKeptText = 64 * 1024;
  const data::Result& kept = kept_.result;
  const bool keepResult = kept.ok() && kept.value().kind() == data::Kind::String &&
                          kept.value().asString().size() <= kKeptText;
  if (!keepResult) [[unlikely]]
    kept_.result = data::Result();
  if (rooms_.room[0].capacity() > kKeptText || rooms_.room[1].capacity() > kKeptText) [[unlikely]] {
    rooms_ = data::StringRooms();
  }
}

void RecordEvaluator::run(const RecordPlace& place, const Line& line, std::string& out,
                          std::vector<RecordMessage>& messages, LinesCounts& counts) noexcept {
  place_ = place;
  out_ = &out;
  messages_ = &messages;
  counts_ = &counts;
  mark_ = out.size();
  failed_ = false;
  lost_ = false;
  const std::size_t messagesBefore = messages.size();
  Written written = Written::kNothing;
  stage_ = Stage::kRead;
  try {
    if (pipes_.empty()) prepare();
    switch (line.dropped) {
      case Dropped::kNo:
        // PIPE alone, the usual program, without the dispatch of the others.
        written = pipeAlone_ ? evaluateJSON(line.text) : evaluate(line.text);
        break;
      case Dropped::kTooLong:
        report(nullptr,
               "line too long (more than " + std::to_string(LineReader::kMaxLineSize) + " bytes)");
        written = failRecord(Stage::kRead, {});
        break;
      case Dropped::kOutOfMemory:
        report(nullptr, "out of memory");
        written = failRecord(Stage::kRead, {});
        break;
    }
  } catch (...) {
    // Out of memory part way through (nothing else is thrown): the record's messages and output
    // go, and its failure is reported in their place, if even that fits. The record fails where
    // it had got to: a --set that runs out leaves the line unchanged, as one that fails does.
    out.resize(mark_);
    messages.resize(messagesBefore);
    failed_ = true;
    written = Written::kNothing;
    releaseRecord();
    releaseRoom();
    try {
      report(nullptr, "out of memory");
      // A line written unchanged is left to the caller: there may be no room for a copy.
      const bool hasText = line.dropped == Dropped::kNo;
      written = failRecord(stage_, hasText ? std::optional(line.text) : std::nullopt,
                           Unchanged::kLeftToCaller);
    } catch (...) {
      // Not even the failure fits: nothing of the record is left, and the caller ends the run.
      out.resize(mark_);
      messages.resize(messagesBefore);
      written = Written::kNothing;
      lost_ = true;
    }
  }
  releaseRecord();
  lineUnchanged_ = written == Written::kUnchanged;
  ++counts.read;
  if (written == Written::kCounted) {
    ++counts.counted;
  } else if (written != Written::kNothing) {
    ++counts.written;
  } else {
    ++counts.dropped;
  }
  if (failed_) ++counts.failed;
}

void RecordEvaluator::releaseRoom() noexcept {
  for (std::string& text : jsonTexts_) std::string().swap(text);
  std::vector<FieldValue>().swap(fields_);
  splice_ = SpliceScratch();
  kept_ = data::Evaluation();
  rooms_ = data::StringRooms();
}

RecordEvaluator::Written RecordEvaluator::evaluate(std::string_view text) {
  if (!decode(text)) return failRecord(Stage::kRead, text);
  std::size_t index = 0;
  for (; index < program_.where.size(); ++index) {
    const data::Value* holds = evaluatePipe(index, text);
    if (!holds) return Written::kNothing;
    if (holds->kind() != data::Kind::Bool) {
      warnNotBoolean(program_.where[index], *holds);
      return Written::kNothing;
    }
    if (!holds->asBool()) return Written::kNothing;
  }
  if (!program_.set.empty() || !program_.removed.empty()) {
    stage_ = Stage::kSet;
    return setFields(text);
  }
  if (!program_.columns.empty()) {
    stage_ = Stage::kPipe;
    return writeRow(index, text);
  }
  if (!program_.pipe) return writeLine(text);
  stage_ = Stage::kPipe;
  const data::Value* result = evaluatePipe(index, text);
  if (result == nullptr) return failRecord(Stage::kPipe, text);
  return writeResult(*result);
}

RecordEvaluator::Written RecordEvaluator::evaluateJSON(std::string_view text) {
  // A record that cannot be read fails as a pipe that fails: its error is about no command, and
  // without --where or --set either failure writes the nil.
  stage_ = Stage::kPipe;
  const data::Pipe& pipe = *program_.pipe->compiled;
  // Each evaluation replaces the one before, whose result was written: the strings it made lend
  // their buffers to the next record's.
  if (!pipeKey_) {
    data::evaluateJSONKept(pipe, text, reader_, true, kept_, rooms_);
    return writeEvaluation(kept_, text);
  }
  // What EvaluateJSON does for a pipe that begins with index, with the key found once.
  bool found = false;
  const data::Result member = reader_.Member(text, *pipeKey_, found, true);
  if (!member.ok()) return failRead(member, text);
  data::evaluateMemberKept(pipe, found ? &member.value() : nullptr, kept_, rooms_);
  return writeEvaluation(kept_, text);
}

RecordEvaluator::Written RecordEvaluator::failRead(const data::Result& failure,
                                                   std::string_view text) {
  // As EvaluateJSON gives it: the reader's error, in no command.
  data::Evaluation unread;
  unread.result = failure;
  return writeEvaluation(unread, text);
}

inline RecordEvaluator::Written RecordEvaluator::writeEvaluation(const data::Evaluation& evaluation,
                                                                 std::string_view text) {
  const LinesPipe& pipe = *program_.pipe;
  for (const data::Diagnostic& warning : evaluation.warnings) warn(&pipe, warning);
  if (!evaluation.ok()) {
    failed_ = true;
    // A record that cannot be read is reported as such, whatever pipe reads it.
    report(evaluation.failedCommand == 0 ? nullptr : &pipe, *evaluation.error());
    return failRecord(Stage::kPipe, text);
  }
  const data::Value& value = evaluation.result.value();
  if (stringsAsText_ && value.isString()) {
    // The usual result: its bytes are its text form.
    out_->append(value.asString()).push_back('\n');
    return Written::kLine;
  }
  return writeResult(value);
}

bool RecordEvaluator::decode(std::string_view text) {
  if (readMembers_) {
    data::Result member = reader_.Member(text, memberKeys_.front(), memberFound_, true);
    if (!member.ok()) {
      report(nullptr, member.message());
      return false;
    }
    member_ = std::move(member).value();
    return true;
  }
  data::Result record = reader_.Read(text, true);
  if (!record.ok()) {
    report(nullptr, record.message());
    return false;
  }
  record_ = std::move(record).value();
  return true;
}

const data::Value* RecordEvaluator::evaluatePipe(std::size_t index, std::string_view text) {
  const LinesPipe& pipe = *pipes_[index];
  data::Evaluation& evaluation = kept_;
  if (pipe.compiled == nullptr) {
    evaluation = evaluateLeniently(*record_, pipe.text);
  } else if (!readMembers_) {
    data::evaluateKept(*pipe.compiled, *record_, evaluation, rooms_);
  } else if (index == 0) {
    data::evaluateMemberKept(*pipe.compiled, memberFound_ ? &*member_ : nullptr, evaluation,
                             rooms_);
  } else {
    // The text was checked by the first read: this one fails only when memory runs out.
    bool found = false;
    const data::Result member = reader_.Member(text, memberKeys_[index], found, true);
    if (!member.ok()) {
      failed_ = true;
      report(&pipe, member.message());
      return nullptr;
    }
    data::evaluateMemberKept(*pipe.compiled, found ? &member.value() : nullptr, evaluation, rooms_);
  }
  for (const data::Diagnostic& warning : evaluation.warnings) warn(&pipe, warning);
  if (!evaluation.ok()) {
    failed_ = true;
    report(&pipe, *evaluation.error());
    return nullptr;
  }
  return &evaluation.result.value();
}

RecordEvaluator::Written RecordEvaluator::setFields(std::string_view text) {
  const std::size_t first = program_.where.size();
  bool allSet = true;
  for (std::size_t i = 0; i < program_.set.size(); ++i) {
    const data::Value* result = evaluatePipe(first + i, text);
    if (result == nullptr) {
      allSet = false;
      continue;
    }
    if (!appendJson(jsonTexts_[i], *result, program_.set[i].pipe)) {
      allSet = false;
      continue;
    }
  }
  if (!allSet) return failRecord(Stage::kSet, text);
  fields_.clear();
  for (std::size_t i = 0; i < program_.set.size(); ++i) {
    fields_.push_back(fieldAt(program_.set[i].path, jsonTexts_[i]));
  }
  for (const SetField& field : program_.removed) fields_.push_back(fieldAt(field.path, {}, true));
  if (!appendSplicedRecord(*out_, text, fields_, splice_)) {
    failed_ = true;
    if (const std::optional<SpliceFault>& fault = splice_.fault) {
      // A path through a member that is no object.
      const SetField& field = program_.set[fault->field];
      report(&field.pipe, spliceFaultMessage(field.path, *fault));
    } else {
      // Not reached for a text the record reader took; kept as a failure of the record.
      report(nullptr, "the record's members cannot be found in its text");
    }
    return failRecord(Stage::kSet, text);
  }
  out_->push_back('\n');
  return Written::kLine;
}

bool RecordEvaluator::appendJson(std::string& json, const data::Value& value,
                                 const LinesPipe& pipe) {
  json.clear();
  // A string, the usual result, is written straight in, when it is short enough that its JSON
  // text cannot pass the writer's limit.
  if (value.isString() && value.asString().size() < data::kMaxResultSize / 6 - 2) {
    data::appendJSONString(json, value.asString());
    return true;
  }
  const data::Result written = toJsonText(value);
  if (!written.ok()) {
    failed_ = true;
    report(&pipe, written.message());
    return false;
  }
  json.assign(written.value().asString());
  return true;
}

RecordEvaluator::Written RecordEvaluator::writeLine(std::string_view text) {
  out_->append(text).push_back('\n');
  return Written::kLine;
}

RecordEvaluator::Written RecordEvaluator::writeRow(std::size_t first, std::string_view text) {
  std::string& row = row_;
  row.clear();
  for (std::size_t i = 0; i < program_.columns.size(); ++i) {
    if (i != 0) row.push_back(cellSeparator(program_.columnFormat));
    const data::Value* result = evaluatePipe(first + i, text);
    if (result == nullptr) continue;  // failed, and reported: an empty cell
    cell_.clear();
    if (const auto error =
            appendResult(cell_, *result, {.kind = false, .json = program_.form.json})) {
      failed_ = true;
      report(&program_.columns[i], error->message);
      continue;
    }
    cell_.pop_back();  // its line feed
    appendCell(row, cell_, program_.columnFormat);
  }
  out_->append(row).push_back('\n');
  return Written::kLine;
}

RecordEvaluator::Written RecordEvaluator::writeResult(const data::Value& value) {
  if (program_.aggregate != AggregateKind::kNone) {
    // Added up, for the end of the run.
    if (!counts_->aggregate.add(program_.aggregate, value)) {
      warnNotNumber(value);
      return Written::kNothing;
    }
    return Written::kCounted;
  }
  if (value.isString() && !program_.form.json && !program_.form.kind) {
    // The usual result: its bytes are its text form.
    out_->append(value.asString()).push_back('\n');
    return Written::kLine;
  }
  if (const auto error = appendResult(*out_, value, program_.form)) {
    failed_ = true;
    report(nullptr, error->message);
    return failRecord(Stage::kPipe, {});
  }
  return Written::kLine;
}

RecordEvaluator::Written RecordEvaluator::failRecord(Stage stage,
                                                     std::optional<std::string_view> text,
                                                     Unchanged unchanged) {
  failed_ = true;
  // A record that cannot be read cannot pass a --where.
  if (stage == Stage::kRead && !program_.where.empty()) return Written::kNothing;
  if (!program_.set.empty() || !program_.removed.empty()) {
    if (program_.strictSet || !text) return Written::kNothing;
    if (unchanged == Unchanged::kLeftToCaller) return Written::kUnchanged;
    return writeLine(*text);
  }
  // A failed record's row has its cells, all empty, so that rows stay aligned with records.
  if (!program_.columns.empty()) {
    out_->append(program_.columns.size() - 1, cellSeparator(program_.columnFormat)).push_back('\n');
    return Written::kLine;
  }
  // A record added up writes no line.
  if (program_.aggregate != AggregateKind::kNone) return Written::kNothing;
  // The nil of a failed record always has a form, JSON included.
  (void)appendResult(*out_, data::Value(), program_.form);
  return Written::kLine;
}

void RecordEvaluator::startMessage(const LinesPipe* pipe) {
  RecordMessage& m = messages_->emplace_back(RecordMessage{mark_, {}});
  const Style style = program_.style;
  if (style.color) m.text.append(styleStart(Role::kLocation));
  if (place_.input.empty()) {
    m.text.append("line ");
  } else {
    m.text.append(place_.input).push_back(':');
  }
  m.text.append(std::to_string(place_.number)).push_back(':');
  if (style.color) m.text.append(kStyleReset);
  m.text.push_back(' ');
  if (pipe != nullptr && !pipe->label.empty()) {
    appendMessageText(m.text, pipe->label);
    m.text.append(": ");
  }
}

void RecordEvaluator::report(const LinesPipe* pipe, std::string_view message) {
  startMessage(pipe);
  std::string& text = messages_->back().text;
  appendStyled(text, program_.style, Role::kError, "error:");
  text.push_back(' ');
  appendMessageText(text, message);
  text.push_back('\n');
}

void RecordEvaluator::warnNotBoolean(const LinesPipe& pipe, const data::Value& result) {
  data::Diagnostic d;
  d.severity = data::Severity::Warning;
  d.message = "the result is of kind " + std::string(data::to_string(result.kind())) +
              ", not bool: the record is dropped";
  warn(&pipe, d);
}

void RecordEvaluator::warnNotNumber(const data::Value& result) {
  data::Diagnostic d;
  d.severity = data::Severity::Warning;
  d.message = "the result is of kind " + std::string(data::to_string(result.kind())) +
              ", not a number: it is not counted";
  warn(&*program_.pipe, d);
}

void RecordEvaluator::warn(const LinesPipe* pipe, const data::Diagnostic& d) {
  switch (program_.missing) {
    case MissingMode::kWarn:
      return report(pipe, d);
    case MissingMode::kQuiet:
      return;
    case MissingMode::kCount:
      break;
  }
  std::string prefix;
  if (pipe != nullptr && !pipe->label.empty()) prefix.append(pipe->label).append(": ");
  if (d.command != 0) prefix.append("command ").append(std::to_string(d.command)).append(": ");
  std::string place = place_.input.empty() ? "line " : std::string(place_.input) + ":";
  place.append(std::to_string(place_.number));
  counts_->warnings.add(prefix, d.message, place);
}

void RecordEvaluator::report(const LinesPipe* pipe, const data::Diagnostic& d) {
  startMessage(pipe);
  appendRecordDiagnostic(messages_->back().text, d, program_.style);
}

}  // namespace pipette::cli
