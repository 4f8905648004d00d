#include "pipette/data/pipe.hpp"

#include <algorithm>
#include <vector>

#include "pipette/base/never_destroyed.hpp"
#include "pipette/base/utf8.hpp"
#include "pipette/data/dataset_view.hpp"
#include "pipette/data/internal/commands_access.hpp"
#include "pipette/data/internal/compiled_pipe.hpp"
#include "pipette/data/internal/kept_evaluation.hpp"
#include "pipette/data/internal/out_of_memory.hpp"
#include "pipette/data/internal/unexpected_failure.hpp"
#include "pipette/data/vocabulary.hpp"

namespace pipette::data {
namespace {

// The dataset of an evaluation without one. Made on first use and never destroyed, so that it
// serves from static destructors too.
const Value& emptyDataset() {
  static const Value* const empty = new Value(AnyMap{});
  return *empty;
}

Diagnostic located(const CompiledPipe& pipe, Severity severity, Error&& error, std::size_t step) {
  const CompiledPipe::Span& span = pipe.spans[step];
  return Diagnostic{severity,  std::move(error.message), span.offset, span.length, step + 1,
                    error.code};
}

// What a moved-from pipe, which has no compiled form, reads as: the empty pipe.
const CompiledPipe& emptyPipe() noexcept {
  static const base::NeverDestroyed<CompiledPipe> empty;
  return *empty;
}

// A compilation that failed for the exception being handled (unexpectedFailure).
Compilation failedCompilation() noexcept {
  Compilation failed;
  Error error = unexpectedFailure();
  try {
    failed.diagnostics.push_back(
        Diagnostic{Severity::Error, std::move(error.message), 0, 0, 0, error.code});
  } catch (...) {
    // Not even the message fits: an empty list of diagnostics without a pipe still says that
    // compiling failed.
  }
  return failed;
}

}  // namespace

Result ApplyFixes(std::string_view pipe, std::span<const Diagnostic> diagnostics) noexcept {
  return orOutOfMemory([&]() -> Result {
    std::vector<const Fix*> fixes;
    for (const Diagnostic& d : diagnostics) {
      if (d.fix) fixes.push_back(&*d.fix);
    }
    std::stable_sort(fixes.begin(), fixes.end(),
                     [](const Fix* a, const Fix* b) { return a->offset < b->offset; });
    std::string fixed;
    std::size_t copied = 0;  // the bytes of `pipe` before this are in `fixed`
    for (std::size_t i = 0; i < fixes.size(); ++i) {
      const Fix& fix = *fixes[i];
      if (fix.offset > pipe.size() || fix.length > pipe.size() - fix.offset) {
        return Error{"fix out of the pipe at byte " + std::to_string(fix.offset),
                     ErrorCode::InvalidArgument};
      }
      // An earlier fix reaches into this one, or both insert at one place: which comes first is
      // no one's to guess.
      const bool overlaps =
          i > 0 && (fix.offset < copied || (fix.offset == fixes[i - 1]->offset &&
                                            (fix.length == 0 || fixes[i - 1]->length == 0)));
      if (overlaps) {
        return Error{"fixes overlap at byte " + std::to_string(fix.offset),
                     ErrorCode::InvalidArgument};
      }
      fixed.append(pipe.substr(copied, fix.offset - copied));
      fixed.append(fix.replacement);
      copied = fix.offset + fix.length;
    }
    fixed.append(pipe.substr(copied));
    return Value(std::move(fixed));
  });
}

std::string_view to_string(Severity severity) noexcept {
  return severity == Severity::Error ? "error" : "warning";
}

std::optional<Diagnostic> Evaluation::error() const noexcept {
  if (result.ok()) return std::nullopt;
  Diagnostic diagnostic{Severity::Error, {}, failedOffset, failedLength, failedCommand, code()};
  base::onOutOfMemory([&] { diagnostic.message = message(); },
                      [&] {
                        // The message fits the string's own small buffer: it allocates nothing.
                        const Error error = outOfMemory();
                        diagnostic.message = error.message;
                        diagnostic.code = error.code;
                      });
  return diagnostic;
}

const CompiledPipe& Pipe::compiled() const noexcept {
  return compiled_ != nullptr ? *compiled_ : emptyPipe();
}

template <class Run>
[[gnu::always_inline]] inline void Pipe::evaluateInto(Run run,
                                                      Evaluation& evaluation) const noexcept {
  const CompiledPipe& pipe = compiled();
  StepsReport report;
  try {
    run(pipe.steps, evaluation.result, report);
    if (report.thrown) evaluation.exception = std::move(report.thrown);
    if (!report.warnings.empty()) {
      evaluation.warnings.reserve(report.warnings.size());
      for (std::size_t i = 0; i < report.warnings.size(); ++i) {
        evaluation.warnings.push_back(located(
            pipe, Severity::Warning, std::move(report.warnings[i]), report.warningSteps[i]));
      }
    }
    if (!evaluation.result.ok()) {
      const CompiledPipe::Span& span = pipe.spans[report.failedStep];
      evaluation.failedCommand = report.failedStep + 1;
      evaluation.failedOffset = span.offset;
      evaluation.failedLength = span.length;
    }
    return;
  } catch (...) {
    // Out of memory, or a throw from a caller's code outside its commands (a copy of a value of
    // its own), which is kept: an error at no one command.
    evaluation.result = unexpectedFailure();
    if (evaluation.result.code() != ErrorCode::OutOfMemory) {
      evaluation.exception = std::current_exception();
    }
  }
  evaluation.warnings.clear();
  evaluation.failedCommand = evaluation.failedOffset = evaluation.failedLength = 0;
}

template <class Run>
Evaluation Pipe::evaluateWith(Run run) const noexcept {
  Evaluation evaluation;
  evaluateInto(run, evaluation);
  return evaluation;
}

namespace {

// Readies a kept evaluation for the next: its result stays until the run replaces it (a string
// there gives its buffer to the rooms), everything else goes.
void clearForNext(Evaluation& evaluation) noexcept {
  evaluation.warnings.clear();
  evaluation.failedCommand = evaluation.failedOffset = evaluation.failedLength = 0;
  evaluation.exception = nullptr;
}

}  // namespace

void EvaluationAccess::evaluate(const Pipe& pipe, const Value& dataset, Evaluation& out,
                                StringRooms& rooms) noexcept {
  clearForNext(out);
  pipe.evaluateInto(
      [&dataset, &rooms](std::span<const Step> steps, Result& result, StepsReport& report) {
        evaluateSteps(steps, dataset, result, report, rooms);
      },
      out);
}

void EvaluationAccess::evaluateMember(const Pipe& pipe, const Value* member, Evaluation& out,
                                      StringRooms& rooms) noexcept {
  if (!pipe.leadingIndexKey()) {
    out = pipe.EvaluateMember(member);  // the refusal
    return;
  }
  clearForNext(out);
  pipe.evaluateInto(
      [member, &rooms](std::span<const Step> steps, Result& result, StepsReport& report) {
        evaluateAfterIndex(steps, member, result, report, rooms);
      },
      out);
}

void evaluateKept(const Pipe& pipe, const Value& dataset, Evaluation& out,
                  StringRooms& rooms) noexcept {
  EvaluationAccess::evaluate(pipe, dataset, out, rooms);
}

void evaluateMemberKept(const Pipe& pipe, const Value* member, Evaluation& out,
                        StringRooms& rooms) noexcept {
  EvaluationAccess::evaluateMember(pipe, member, out, rooms);
}

Evaluation Pipe::Evaluate(const Value& dataset) const noexcept {
  return evaluateWith([&dataset](std::span<const Step> steps, Result& out, StepsReport& report) {
    evaluateSteps(steps, dataset, out, report);
  });
}

Evaluation Pipe::EvaluateMember(const Value* member) const noexcept {
  if (!leadingIndexKey()) {
    // A caller's mistake, reported rather than run: the first step is no lookup to skip.
    Evaluation misused;
    try {
      misused.result = Error{"EvaluateMember of a pipe that does not begin with index",
                             ErrorCode::InvalidArgument};
    } catch (const std::bad_alloc&) {
      misused.result = outOfMemory();
    }
    return misused;
  }
  return evaluateWith([member](std::span<const Step> steps, Result& out, StepsReport& report) {
    evaluateAfterIndex(steps, member, out, report);
  });
}

Evaluation Pipe::Evaluate(const DatasetView& dataset) const noexcept {
  if (leadingIndexKey()) {
    return evaluateWith([&dataset](std::span<const Step> steps, Result& out, StepsReport& report) {
      evaluateAfterIndex(steps, dataset.find(steps[0].constant->asString()), out, report);
    });
  }
  // Only the first command reads the dataset; one that reads a map's kind alone gives over an
  // empty map what it gives over the caller's.
  const std::vector<Step>& all = compiled().steps;
  if (!all.empty() && !readsWholeMap(all[0])) return Evaluate(emptyDataset());
  return evaluateWith([&dataset](std::span<const Step> steps, Result& out, StepsReport& report) {
    const Value whole = dataset.whole();
    evaluateSteps(steps, whole, out, report);
  });
}

std::optional<std::string_view> Pipe::leadingIndexKey() const noexcept {
  const std::vector<Step>& steps = compiled().steps;
  // The order of the tests matters: builtin may be null, and constant is read only once the step
  // is known to be an index.
  if (steps.empty() || steps[0].builtin == nullptr || steps[0].builtin->key != PipeCmdIndex) {
    return std::nullopt;
  }
  // The view refers to the step's constant, so it must not outlive the compiled pipe.
  return steps[0].constant->asString();
}

Evaluation Pipe::Evaluate() const noexcept {
  return Evaluate(emptyDataset());
}

const std::string& Pipe::text() const noexcept {
  return compiled().text;
}

std::size_t Pipe::commandCount() const noexcept {
  return compiled().steps.size();
}

std::pair<std::size_t, std::size_t> Pipe::commandSpan(std::size_t command) const noexcept {
  const CompiledPipe& pipe = compiled();
  // Commands count from 1, as in diagnostics: command 1 reads spans[0]. Zero has to be refused
  // before the subtraction below, which would wrap around.
  if (command == 0 || command > pipe.spans.size()) return {0, 0};
  const CompiledPipe::Span& span = pipe.spans[command - 1];
  return {span.offset, span.length};
}

const std::vector<Diagnostic>& Pipe::warnings() const noexcept {
  return compiled().warnings;
}

Compilation Compile(std::string_view pipe) noexcept {
  try {
    return compilePipe(pipe, CommandSet::builtin());
  } catch (...) {
    return failedCompilation();
  }
}

Compilation Compile(std::string_view pipe, const Commands& commands) noexcept {
  try {
    return compilePipe(pipe, CommandsAccess::set(commands));
  } catch (...) {
    return failedCompilation();
  }
}

std::size_t characterOffset(std::string_view text, std::size_t offset) noexcept {
  const std::size_t end = offset < text.size() ? offset : text.size();
  std::size_t characters = 0;
  for (std::size_t at = 0; at < end; ++characters) {
    const auto byte = static_cast<unsigned char>(text[at]);
    at += byte < 0x80 ? 1 : base::decodeUtf8(text, at).size;
  }
  return characters;
}

}  // namespace pipette::data
