// extras_fuzzer: arbitrary pipe text compiled against the extra commands (Commands::Extras), and
// every pipe that compiles evaluated, held to the extras' own documented rules.
//
// The target aborts unless
//   - the diagnostics lie inside the text, each with a message, and the pipe compiles exactly
//     when none of them is an error; compiling twice gives the same ones;
//   - over each of two datasets (one that holds every kind, an empty one), evaluating gives the
//     same outcome and warnings twice;
//   - a pipe that holds none of the extras' words, and compiles against the built-in set too,
//     gives what the built-in set gives wherever that succeeds (the extras only add kinds to
//     length, join and tojson, which the built-in commands refuse);
//   - appending `| ?? 1` gives the same value where the pipe gives one, and the integer 1 where it
//     gives nil; appending `| >= 0` gives a boolean or an error, never another kind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/datasets.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/value.hpp"

namespace {

using pipette::fuzz::check;
using pipette::fuzz::checkEqual;
using pipette::fuzz::describe;
using pipette::fuzz::makeDataset;
using namespace pipette::data;

const Commands& extras() {
  static const Commands* const set = new Commands(Commands::Extras());
  return *set;
}

// Every word of an extra command of its own.
const std::vector<std::string>& extraWords() {
  static const std::vector<std::string>* const words = [] {
    auto* made = new std::vector<std::string>();
    for (const CommandInfo& info : extras().List()) {
      if (!info.extra || info.builtin) continue;
      for (const std::string_view word : info.words) made->emplace_back(word);
    }
    return made;
  }();
  return *words;
}

std::string describe(const std::vector<Diagnostic>& diagnostics) {
  std::string out;
  for (const Diagnostic& d : diagnostics) {
    out += std::string(to_string(d.severity)) + " " + std::to_string(d.offset) + "+" +
           std::to_string(d.length) + ": " + d.message + "\n";
  }
  return out;
}

void checkDiagnostics(const Compilation& compiled, std::string_view pipe) {
  bool anyError = false;
  for (const Diagnostic& d : compiled.diagnostics) {
    check(!d.message.empty(), "a diagnostic has a message");
    check(d.offset <= pipe.size() && d.length <= pipe.size() - d.offset,
          "a diagnostic lies inside the text");
    anyError = anyError || d.severity == Severity::Error;
  }
  check(compiled.ok() == !anyError, "a pipe compiles exactly when it has no error");
}

std::string outcome(const Evaluation& e) {
  std::string out = describe(e.result);
  for (const Diagnostic& w : e.warnings) out += "\nwarning: " + w.message;
  return out;
}

void checkAppended(std::string_view pipe, const Evaluation& plain, const Value& data) {
  if (pipe.empty() || pipe.back() == '\\') return;
  const std::string withDefault = std::string(pipe) + " | ?? 1";
  const Compilation defaulted = Compile(withDefault, extras());
  if (defaulted.ok() && plain.ok()) {
    const Evaluation got = defaulted.pipe->Evaluate(data);
    check(got.ok(), "a default after a value never fails");
    if (plain.result.value().isNil()) {
      checkEqual(describe(got.result), describe(Result(Value::Int64(1))), "nil defaults to 1");
    } else {
      checkEqual(describe(got.result), describe(plain.result), "a value goes through ??");
    }
  }
  const Compilation compared = Compile(std::string(pipe) + " | >= 0", extras());
  if (compared.ok()) {
    const Evaluation got = compared.pipe->Evaluate(data);
    check(!got.ok() || got.result.value().isBool(), "a comparison gives a boolean or an error");
  }
}

void evaluate(const Pipe& pipe, std::string_view text, const Pipe* builtin, const Value& data) {
  const Evaluation got = pipe.Evaluate(data);
  const Evaluation again = pipe.Evaluate(data);
  checkEqual(outcome(again), outcome(got), "a second evaluation gives the same");
  if (builtin != nullptr) {
    const Evaluation expected = builtin->Evaluate(data);
    if (expected.ok()) {
      checkEqual(outcome(got), outcome(expected), "without extra words, the built-in outcome");
    }
  }
  checkAppended(text, got, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const AnyMap> full = makeDataset();
  static const Value fullValue(full);
  static const Value emptyValue(std::make_shared<const AnyMap>());
  const std::string_view pipe(reinterpret_cast<const char*>(data), size);

  const Compilation compiled = Compile(pipe, extras());
  checkDiagnostics(compiled, pipe);
  checkEqual(describe(Compile(pipe, extras()).diagnostics), describe(compiled.diagnostics),
             "compiling twice gives the same diagnostics");
  if (!compiled.ok()) return 0;
  bool extraWord = false;
  for (const std::string& word : extraWords()) {
    extraWord = extraWord || pipe.find(word) != std::string_view::npos;
  }
  std::optional<Compilation> builtin;
  if (!extraWord) {
    builtin = Compile(pipe);
    if (!builtin->ok()) builtin.reset();
  }
  const Pipe* builtinPipe = builtin ? &*builtin->pipe : nullptr;
  evaluate(*compiled.pipe, pipe, builtinPipe, fullValue);
  evaluate(*compiled.pipe, pipe, builtinPipe, emptyValue);
  return 0;
}
