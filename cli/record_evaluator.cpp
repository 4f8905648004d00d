/*
 * Evaluates one input line at a time, appending its result to the output and its messages to a
 * list. run sets up the state for the record, evaluate picks one of three ways to a result, and
 * finish, write and fail record the outcome. A failed record still writes nil and so keeps its
 * place in the output; only a record whose failure cannot even be reported leaves nothing.
 */
#include "cli/record_evaluator.hpp"

#include <new>
#include <stdexcept>

#include "cli/diagnostics.hpp"
#include "pipette/data/transformer.hpp"

namespace pipette::cli {

bool RecordEvaluator::run(std::uint64_t number, const Line& line, std::string& out,
                          std::vector<RecordMessage>& messages) noexcept {
  number_ = number;
  out_ = &out;
  messages_ = &messages;
  // The end of the earlier records' output: a rollback cuts back to it, and each message carries
  // it as its position in the output.
  mark_ = out.size();
  failed_ = false;
  lost_ = false;
  const std::size_t messagesBefore = messages.size();
  try {
    switch (line.dropped) {
      case Dropped::kNo:
        evaluate(line.text);
        break;
      case Dropped::kTooLong:
        fail("line too long (more than " + std::to_string(LineReader::kMaxLineSize) + " bytes)");
        break;
      case Dropped::kOutOfMemory:
        fail("out of memory");
        break;
    }
    return !failed_;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Out of memory part way through: the record's messages and output go, and its failure is
  // reported in their place, if even that fits.
  out.resize(mark_);
  messages.resize(messagesBefore);
  try {
    fail("out of memory");
  } catch (...) {
    out.resize(mark_);
    messages.resize(messagesBefore);
    // Neither a nil line nor a message remains, so this flag is what tells such a record from an
    // ordinary failure.
    lost_ = true;
  }
  return false;
}

void RecordEvaluator::evaluate(std::string_view text) {
  const data::Pipe* const pipe = pipe_.compiled;
  if (pipe == nullptr) {
    const data::Result record = reader_.Read(text, true);
    if (!record.ok()) return fail(record.message());
    return evaluateLeniently(record.value());
  }
  // With a leading key, the reader is asked for that one member instead of the whole record. A
  // missing member is passed on as a null pointer and is not a failure here.
  if (const auto key = pipe->leadingIndexKey()) {
    bool found = false;
    const data::Result member = reader_.Member(text, *key, found, true);
    if (!member.ok()) return fail(member.message());
    return finish(pipe->EvaluateMember(found ? &member.value() : nullptr));
  }
  const data::Result record = reader_.Read(text, true);
  if (!record.ok()) return fail(record.message());
  finish(pipe->Evaluate(record.value()));
}

void RecordEvaluator::finish(const data::Evaluation& evaluation) {
  // Warnings are reported before any error and do not make the record fail.
  for (const data::Diagnostic& warning : evaluation.warnings) report(warning);
  if (!evaluation.ok()) {
    failed_ = true;
    report(*evaluation.error);
    return writeNil();
  }
  write(evaluation.result.value());
}

void RecordEvaluator::evaluateLeniently(const data::Value& record) {
  data::Transformer transformer = data::NewTransformer(record.anyMapPtr());
  const data::Result result = transformer.Transform(pipe_.text);
  for (const data::Error& warning : transformer.errors()) report("warning: ", warning.message);
  if (!result.ok()) return fail(result.message());
  write(result.value());
}

void RecordEvaluator::write(const data::Value& value) {
  // appendResult adds nothing when it returns an error, so the nil line that fail writes stands
  // alone.
  if (const auto error = appendResult(*out_, value, form_)) fail(error->message);
}

void RecordEvaluator::fail(std::string_view message) {
  failed_ = true;
  report("", message);
  writeNil();
}

// The nil of a failed record always has a form, JSON included.
void RecordEvaluator::writeNil() { (void)appendResult(*out_, data::Value(), form_); }

void RecordEvaluator::report(std::string_view kind, std::string_view message) {
  RecordMessage& m = messages_->emplace_back(RecordMessage{mark_, {}});
  m.text.append("line ").append(std::to_string(number_)).append(": ").append(kind);
  appendMessageText(m.text, message);
  m.text.push_back('\n');
}

void RecordEvaluator::report(const data::Diagnostic& d) {
  RecordMessage& m = messages_->emplace_back(RecordMessage{mark_, {}});
  appendRecordDiagnostic(m.text, d, number_);
}

}  // namespace pipette::cli
