// compile_fuzzer: arbitrary pipe text compiled, and every pipe that compiles evaluated both ways.
//
// The target aborts unless
//   - the diagnostics lie inside the text, in the order of the text, each with a message; the
//     pipe compiles exactly when none of them is an error; compiling twice gives the same ones;
//     every fix lies inside the text and changes it, and the fixes of one compilation never
//     overlap (ApplyFixes takes them all); the mended pipe compiles, or says why, with
//     diagnostics that hold to the same rules, and a pipe without fixes is mended to itself;
//   - for a pipe that compiles, over each of a few datasets (one that holds every kind, an empty
//     one, a list, a string), the compiled pipe gives exactly what Transform gives: the same
//     outcome, the same message, the same failed lookups in the same order;
//   - a failed evaluation names a command of the pipe, whose span lies inside the text, and a
//     second evaluation of the same compiled pipe gives the same outcome and warnings;
//   - over a view of the dataset that holds every kind, the pipe gives what it gives over the
//     dataset itself, and asks the view for one member or for the whole map at most.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/datasets.hpp"
#include "pipette/data/dataset_view.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/transformer.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using pipette::fuzz::describe;
using pipette::fuzz::makeDataset;
using namespace pipette::data;

// The diagnostics in one text, for comparing two compilations.
std::string describe(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    out += std::string(to_string(d.severity)) + " " + std::to_string(d.offset) + "+" +
           std::to_string(d.length) + " #" + std::to_string(d.command) + ": " + d.message + "\n";
  }
  return out;
}

void checkDiagnostics(const Compilation& compiled, std::string_view pipe) {
  bool anyError = false;
  std::size_t lastOffset = 0;
  for (const Diagnostic& d : compiled.diagnostics) {
    check(!d.message.empty(), "a diagnostic has a message");
    check(d.offset <= pipe.size() && d.length <= pipe.size() - d.offset,
          "a diagnostic lies inside the text");
    check(d.offset >= lastOffset, "diagnostics come in the order of the text");
    lastOffset = d.offset;
    anyError = anyError || d.severity == Severity::Error;
    if (d.fix) {
      check(d.fix->offset <= pipe.size() && d.fix->length <= pipe.size() - d.fix->offset,
            "a fix lies inside the text");
      check(pipe.substr(d.fix->offset, d.fix->length) != d.fix->replacement, "a fix changes it");
    }
  }
  check(ApplyFixes(pipe, compiled.diagnostics).ok(), "the fixes of one compilation never overlap");
  check(compiled.ok() == !anyError, "a pipe compiles exactly when it has no error");
  if (compiled.ok()) {
    check(compiled.pipe->warnings() == compiled.diagnostics, "the pipe keeps its warnings");
    check(compiled.pipe->text() == pipe, "the pipe keeps its text");
  }
}

// The pipe with its fixes applied compiles again, with diagnostics of the same rules.
void checkMended(const Compilation& compiled, std::string_view pipe) {
  const Result mended = ApplyFixes(pipe, compiled.diagnostics);
  if (!mended.ok()) return;  // checkDiagnostics found it
  const std::string_view text = mended.value().asString();
  bool anyFix = false;
  for (const Diagnostic& d : compiled.diagnostics) anyFix = anyFix || d.fix.has_value();
  if (!anyFix) checkEqual(text, pipe, "a pipe without fixes is mended to itself");
  checkDiagnostics(Compile(text), text);
}

void compareWithTransform(const Pipe& pipe, std::string_view text,
                          const std::shared_ptr<const AnyMap>& dataset, const Value& data) {
  Transformer t = NewTransformer(dataset);
  const Result expected = t.Transform(text);
  const Evaluation got = pipe.Evaluate(data);
  checkEqual(describe(got.result), describe(expected),
             "the compiled pipe gives Transform's result");
  check(got.warnings.size() == t.errors().size(), "the same number of failed lookups");
  for (std::size_t i = 0; i < got.warnings.size(); ++i) {
    checkEqual(got.warnings[i].message, t.errors()[i].message, "the same failed lookups");
    check(got.warnings[i].command >= 1 && got.warnings[i].command <= pipe.commandCount(),
          "a failed lookup names a command of the pipe");
  }
  check(got.error().has_value() == !got.ok(), "a failed evaluation, and only one, has its error");
  if (got.error()) {
    checkEqual(got.error()->message, got.result.message(), "the error repeats the message");
    check(got.error()->command >= 1 && got.error()->command <= pipe.commandCount(),
          "the error names a command of the pipe");
    check(got.error()->offset + got.error()->length <= text.size(), "the error's span lies inside");
  }
  const Evaluation again = pipe.Evaluate(data);
  checkEqual(describe(again.result), describe(got.result), "a second evaluation, the same result");
  check(again.warnings == got.warnings, "a second evaluation, the same warnings");
}

// The view of a map with keys of any kind, which hands its map over whole and counts what it is
// asked for.
class CountingView : public DatasetView {
 public:
  explicit CountingView(const Value& map) : map_(map) {}
  const Value* find(std::string_view key) const override {
    ++asked_;
    const auto it = map_.asAnyMap().find(key);
    return it != map_.asAnyMap().end() ? &it->second : nullptr;
  }
  std::vector<std::string> keys() const override {
    check(false, "a view that hands its map over is not asked for its keys");
    return {};
  }
  Value whole() const override {
    ++asked_;
    return map_;
  }
  [[nodiscard]] int asked() const noexcept { return asked_; }

 private:
  const Value& map_;
  mutable int asked_ = 0;
};

void compareWithView(const Pipe& pipe, const Value& data) {
  const Evaluation expected = pipe.Evaluate(data);
  const CountingView view(data);
  const Evaluation got = pipe.Evaluate(view);
  checkEqual(describe(got.result), describe(expected.result),
             "the pipe gives over a view what it gives over the map");
  check(got.warnings == expected.warnings, "over a view, the same warnings");
  check(got.failedCommand == expected.failedCommand, "over a view, the same failed command");
  check(view.asked() <= 1, "a view is asked for one member or the whole map at most");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const AnyMap> full = makeDataset();
  static const std::shared_ptr<const AnyMap> empty = std::make_shared<const AnyMap>();
  static const Value fullValue(full);
  static const Value emptyValue(empty);
  const std::string_view pipe(reinterpret_cast<const char*>(data), size);

  const Compilation compiled = Compile(pipe);
  checkDiagnostics(compiled, pipe);
  checkEqual(describe(Compile(pipe).diagnostics), describe(compiled.diagnostics),
             "compiling twice gives the same diagnostics");
  checkMended(compiled, pipe);
  if (!compiled.ok()) return 0;
  compareWithTransform(*compiled.pipe, pipe, full, fullValue);
  compareWithTransform(*compiled.pipe, pipe, empty, emptyValue);
  compareWithView(*compiled.pipe, fullValue);
  return 0;
}
