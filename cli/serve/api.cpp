#include "cli/serve/api.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <semaphore>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/lenient.hpp"
#include "cli/lines/record_splice.hpp"
#include "cli/output.hpp"
#include "cli/serve/limits.hpp"
#include "cli/serve/sandbox.hpp"
#include "cli/set_path.hpp"
#include "pipette/data/commands.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/pipe.hpp"
#include "pipette/data/text/quote.hpp"
#include "pipette/data/value.hpp"

namespace pipette::cli::serve {
namespace {

using nlohmann::json;

// The set a request compiles against: the extras, as the tool's, unless it asks for the
// built-in commands alone ("extras": false). Built once, before any evaluation forks.
const data::Commands& commandSet(bool extras) {
  static const data::Commands builtin;
  static const data::Commands withExtras = data::Commands::Extras();
  return extras ? withExtras : builtin;
}

// JSON text of `value`; bytes that are not UTF-8 (a result may hold any) become U+FFFD.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response ok(const json& value) {
  return {200, dump(value)};
}

// A span of `text` in bytes and in characters, under `prefix` ("" or "char" forms).
void addSpan(json& out, std::string_view text, std::size_t offset, std::size_t length) {
  const std::size_t end = offset + std::min(length, text.size() - std::min(offset, text.size()));
  const std::size_t charOffset = data::characterOffset(text, offset);
  out["offset"] = offset;
  out["length"] = length;
  out["charOffset"] = charOffset;
  out["charLength"] = length == 0 ? 0 : data::characterOffset(text, end) - charOffset;
}

json diagnosticJSON(const data::Diagnostic& d, std::string_view pipe) {
  json out = json::object();
  out["severity"] = std::string(data::to_string(d.severity));
  out["message"] = d.message;
  out["code"] = std::string(data::to_string(d.code));
  out["command"] = d.command;
  addSpan(out, pipe, d.offset, d.length);
  if (d.fix) {
    json fix = json::object();
    addSpan(fix, pipe, d.fix->offset, d.fix->length);
    fix["replacement"] = d.fix->replacement;
    out["fix"] = std::move(fix);
  } else {
    out["fix"] = nullptr;
  }
  return out;
}

json diagnosticsJSON(const std::vector<data::Diagnostic>& diagnostics, std::string_view pipe) {
  json out = json::array();
  for (const data::Diagnostic& d : diagnostics) out.push_back(diagnosticJSON(d, pipe));
  return out;
}

// The request's JSON object, or the error response to give instead.
struct Request {
  json body;
  std::optional<Response> error;
};

Request parseRequest(std::string_view body) {
  if (body.size() > kMaxBodyBytes) {
    return {{},
            errorResponse(413, "request body too large (more than " +
                                   std::to_string(kMaxBodyBytes) + " bytes)")};
  }
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return {{}, errorResponse(422, "the request body is not a JSON object")};
  }
  return {std::move(parsed), std::nullopt};
}

// The string member `name` of `request` ("" when absent), or an error when it is of another kind
// or longer than `limit` bytes.
std::optional<Response> readText(const json& request, const char* name, std::size_t limit,
                                 std::string& out) {
  const auto member = request.find(name);
  if (member == request.end() || member->is_null()) return std::nullopt;
  if (!member->is_string()) {
    return errorResponse(422, std::string("\"") + name + "\" must be a string");
  }
  out = member->get<std::string>();
  if (out.size() > limit) {
    return errorResponse(413, std::string("\"") + name + "\" too large (" +
                                  std::to_string(out.size()) + " bytes; at most " +
                                  std::to_string(limit) + ")");
  }
  return std::nullopt;
}

// The boolean member `name` of `request`, or `absent` when it has none of that kind.
bool readFlag(const json& request, const char* name, bool absent = false) {
  const auto member = request.find(name);
  if (member == request.end() || !member->is_boolean()) return absent;
  return member->get<bool>();
}

// Where a JSON text fails: its message, byte and character offset, line and column (from 1).
json datasetErrorJSON(const data::Error& error, std::string_view text) {
  const std::size_t offset = std::min(error.offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  json out = json::object();
  out["message"] = error.message;
  out["offset"] = offset;
  out["charOffset"] = data::characterOffset(text, offset);
  out["line"] = line;
  out["column"] = data::characterOffset(text, offset) - data::characterOffset(text, lineStart) + 1;
  return out;
}

// What one evaluation gives: the result's text, kind and JSON form, its warnings and error.
json evaluationJSON(const data::Evaluation& evaluation, std::string_view pipe) {
  json out = json::object();
  out["ok"] = evaluation.ok();
  out["warnings"] = diagnosticsJSON(evaluation.warnings, pipe);
  out["error"] = nullptr;
  out["result"] = nullptr;
  out["kind"] = nullptr;
  out["json"] = nullptr;
  out["jsonError"] = nullptr;
  if (!evaluation.ok()) {
    if (const auto error = evaluation.error()) out["error"] = diagnosticJSON(*error, pipe);
    return out;
  }
  const data::Value& value = evaluation.result.value();
  out["kind"] = std::string(data::to_string(value.kind()));
  if (value.kind() == data::Kind::String && value.asString().size() > kMaxResultBytes) {
    out["ok"] = false;
    out["tooLarge"] = value.asString().size();
    return out;
  }
  std::string text = data::to_string(value);
  if (text.size() > kMaxResultBytes) {
    out["ok"] = false;
    out["tooLarge"] = text.size();
    return out;
  }
  out["result"] = std::move(text);
  const data::Result written = data::WriteJSON(value);
  if (written.ok()) {
    out["json"] = std::string(written.value().asString());
  } else {
    out["jsonError"] = std::string(written.message());
  }
  return out;
}

// A compiled pipe, or the response that says why there is none.
struct Prepared {
  std::optional<data::Pipe> pipe;
  json diagnostics = json::array();
};

Prepared prepare(const std::string& pipe, bool lenient, bool extras) {
  Prepared prepared;
  if (lenient) return prepared;
  data::Compilation compiled = data::Compile(pipe, commandSet(extras));
  prepared.diagnostics = diagnosticsJSON(compiled.diagnostics, pipe);
  prepared.pipe = std::move(compiled.pipe);
  return prepared;
}

data::Evaluation evaluate(const std::optional<data::Pipe>& pipe, const std::string& text,
                          const data::Value& dataset) {
  return pipe ? pipe->Evaluate(dataset) : evaluateLeniently(dataset, text);
}

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

struct EvaluateInput {
  std::string pipe;
  std::string dataset;
  std::string lines;
  std::string where;
  std::string set;
  bool lenient = false;
  bool extras = true;
  bool hasLines = false;
};

Response tooLarge(std::size_t size) {
  return errorResponse(422, "result too large (" + std::to_string(size) +
                                " bytes; the playground shows at most " +
                                std::to_string(kMaxResultBytes) + ")");
}

Response evaluateOnce(const EvaluateInput& in) {
  const Prepared prepared = prepare(in.pipe, in.lenient, in.extras);
  json out = json::object();
  out["diagnostics"] = prepared.diagnostics;
  out["datasetError"] = nullptr;
  if (!in.lenient && !prepared.pipe) {
    out["ok"] = false;
    out["stage"] = "compile";
    return ok(out);
  }
  data::Value dataset{data::AnyMap{}};
  if (!isBlank(in.dataset)) {
    data::Result read = data::ReadJSONDataset(in.dataset);
    if (!read.ok()) {
      out["ok"] = false;
      out["stage"] = "dataset";
      out["datasetError"] = datasetErrorJSON(*read.error(), in.dataset);
      return ok(out);
    }
    dataset = std::move(read).value();
  }
  json evaluated = evaluationJSON(evaluate(prepared.pipe, in.pipe, dataset), in.pipe);
  if (evaluated.contains("tooLarge")) return tooLarge(evaluated["tooLarge"].get<std::size_t>());
  out.update(evaluated);
  out["stage"] = "evaluate";
  return ok(out);
}

// One PATH=PIPE line of "set": the member it names, read as --set reads its PATH, and its pipe
// compiled.
struct SetLine {
  std::size_t line = 0;  // in the text of "set", from 1
  std::string key;       // PATH as given
  std::string pipe;      // the text after PATH's '='
  SetPath path;
  std::string error;  // why the line cannot be a --set; empty when it can
  Prepared prepared;
};

// Why `set` cannot go with `other`, as the tool says it of two --set options; empty when it can.
std::string clash(const SetLine& set, const SetLine& other) {
  if (set.key == other.key) return "--set " + data::quote(set.key) + " given twice";
  if (!set.path.within(other.path) && !other.path.within(set.path)) return {};
  const std::size_t mine = set.path.parts.size();
  const std::size_t theirs = other.path.parts.size();
  return "--set " + data::quote(set.key) +
         (mine == theirs  ? " names the same member as --set "
          : mine > theirs ? " lies inside --set "
                          : " holds --set ") +
         data::quote(other.key);
}

// The lines of "set" (blank ones skipped), each split where --set PATH=PIPE is.
std::vector<SetLine> setLinesOf(const EvaluateInput& in) {
  std::vector<SetLine> lines;
  std::size_t number = 0;
  for (std::size_t start = 0; start <= in.set.size();) {
    std::size_t end = in.set.find('\n', start);
    if (end == std::string::npos) end = in.set.size();
    std::string_view text = std::string_view(in.set).substr(start, end - start);
    start = end + 1;
    ++number;
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (isBlank(text)) continue;
    SetLine set;
    set.line = number;
    const std::size_t equals = setPathEnd(text);
    if (equals == text.size()) {
      set.error = "--set needs PATH=PIPE, not " + data::quote(text);
      lines.push_back(std::move(set));
      continue;
    }
    set.key = std::string(text.substr(0, equals));
    set.pipe = std::string(text.substr(equals + 1));
    std::string error;
    if (!parseSetPath(set.key, set.path, error)) set.error = "--set: " + error;
    for (const SetLine& other : lines) {
      if (!set.error.empty()) break;
      if (other.error.empty()) set.error = clash(set, other);
    }
    if (set.error.empty()) set.prepared = prepare(set.pipe, in.lenient, in.extras);
    lines.push_back(std::move(set));
  }
  return lines;
}

// A message about the record that no command of the pipe gave, as a diagnostic of no command.
json recordDiagnostic(std::string_view message) {
  data::Diagnostic d;
  d.severity = data::Severity::Error;
  d.message = std::string(message);
  return diagnosticJSON(d, {});
}

// The record as --set writes it: its line with every member of `sets` set, or when one of them
// fails (its pipe, or a result without a JSON form) the line unchanged, with the error. Each
// warning and the error name their member under "set".
void setMembers(json& record, std::string_view line, const data::Value& dataset,
                const std::vector<SetLine>& sets) {
  std::vector<std::string> values(sets.size());
  json warnings = json::array();
  json error = nullptr;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const SetLine& set = sets[i];
    const data::Evaluation evaluation = evaluate(set.prepared.pipe, set.pipe, dataset);
    for (const data::Diagnostic& d : evaluation.warnings) {
      warnings.push_back(diagnosticJSON(d, set.pipe));
      warnings.back()["set"] = set.key;
    }
    json failed = nullptr;
    if (!evaluation.ok()) {
      failed = diagnosticJSON(*evaluation.error(), set.pipe);
    } else {
      const data::Result written = toJsonText(evaluation.result.value());
      if (written.ok()) {
        values[i] = std::string(written.value().asString());
      } else {
        failed = recordDiagnostic(written.message());
      }
    }
    // The record's error is that of its first member that fails.
    if (!failed.is_null() && error.is_null()) {
      failed["set"] = set.key;
      error = std::move(failed);
    }
  }
  std::string out;
  if (error.is_null()) {
    std::vector<FieldValue> fields;
    for (std::size_t i = 0; i < sets.size(); ++i)
      fields.push_back(fieldAt(sets[i].path, values[i]));
    SpliceScratch scratch;
    if (!appendSplicedRecord(out, line, fields, scratch)) {
      if (const std::optional<SpliceFault>& fault = scratch.fault) {
        // A path through a member that is no object.
        error = recordDiagnostic(spliceFaultMessage(sets[fault->field].path, *fault));
        error["set"] = sets[fault->field].key;
      } else {
        error = recordDiagnostic("the record's members cannot be found in its text");
      }
    }
  }
  if (!error.is_null()) out = std::string(line);
  record["ok"] = error.is_null();
  record["warnings"] = std::move(warnings);
  record["error"] = std::move(error);
  record["kind"] = nullptr;
  record["json"] = nullptr;
  record["jsonError"] = nullptr;
  if (out.size() > kMaxResultBytes) {
    record["tooLarge"] = out.size();
  } else {
    record["result"] = std::move(out);
  }
}

Response evaluateLines(const EvaluateInput& in) {
  const std::vector<SetLine> sets = setLinesOf(in);
  if (!sets.empty() && !isBlank(in.pipe)) {
    return errorResponse(422,
                         "\"set\" writes the records back and takes no \"pipe\", as --set "
                         "takes no PIPE");
  }
  const Prepared prepared = sets.empty() ? prepare(in.pipe, in.lenient, in.extras) : Prepared{};
  const Prepared where = prepare(in.where, in.lenient, in.extras);
  json out = json::object();
  out["diagnostics"] = prepared.diagnostics;
  out["whereDiagnostics"] = where.diagnostics;
  json setDiagnostics = json::array();
  bool setsCompile = true;
  for (const SetLine& set : sets) {
    json entry = json::object();
    entry["line"] = set.line;
    entry["name"] = set.key;
    entry["error"] = set.error.empty() ? json(nullptr) : json(set.error);
    entry["diagnostics"] = set.prepared.diagnostics;
    setDiagnostics.push_back(std::move(entry));
    setsCompile = setsCompile && set.error.empty() && (in.lenient || set.prepared.pipe);
  }
  out["setDiagnostics"] = std::move(setDiagnostics);
  const bool pipeCompiles = in.lenient || !sets.empty() || prepared.pipe;
  const bool whereCompiles = in.lenient || in.where.empty() || where.pipe;
  if (!pipeCompiles || !whereCompiles || !setsCompile) {
    out["ok"] = false;
    out["stage"] = "compile";
    return ok(out);
  }
  json records = json::array();
  std::size_t lineNumber = 0;
  bool allOk = true;
  for (std::size_t start = 0; start < in.lines.size();) {
    std::size_t end = in.lines.find('\n', start);
    if (end == std::string::npos) end = in.lines.size();
    const std::string_view line = std::string_view(in.lines).substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (isBlank(line)) continue;
    if (records.size() == kMaxRecords) {
      return errorResponse(413, "too many records (at most " + std::to_string(kMaxRecords) + ")");
    }
    json record = json::object();
    record["line"] = lineNumber;
    data::Result read = data::ReadJSONDataset(line);
    if (!read.ok()) {
      record["ok"] = false;
      record["kept"] = false;
      record["recordError"] = datasetErrorJSON(*read.error(), line);
      allOk = false;
      records.push_back(std::move(record));
      continue;
    }
    const data::Value dataset = std::move(read).value();
    record["recordError"] = nullptr;
    bool kept = true;
    if (!in.where.empty()) {
      const data::Evaluation test = evaluate(where.pipe, in.where, dataset);
      const data::Value& v = test.result.value();
      kept = test.ok() && v.kind() == data::Kind::Bool && v == data::Value(true);
      if (!test.ok()) {
        record["whereError"] = diagnosticJSON(*test.error(), in.where);
        allOk = false;
      }
    }
    record["kept"] = kept;
    if (kept && !sets.empty()) {
      setMembers(record, line, dataset, sets);
      if (record.contains("tooLarge")) return tooLarge(record["tooLarge"].get<std::size_t>());
      allOk = allOk && record["ok"].get<bool>();
    } else if (kept) {
      json evaluated = evaluationJSON(evaluate(prepared.pipe, in.pipe, dataset), in.pipe);
      if (evaluated.contains("tooLarge")) {
        return tooLarge(evaluated["tooLarge"].get<std::size_t>());
      }
      allOk = allOk && evaluated["ok"].get<bool>();
      record.update(evaluated);
    } else {
      record["ok"] = true;
    }
    records.push_back(std::move(record));
  }
  out["ok"] = allOk;
  out["stage"] = "evaluate";
  out["records"] = std::move(records);
  return ok(out);
}

// One of the kConcurrentEvaluations evaluations that run at once, held while it lives.
class EvaluationSlot {
 public:
  EvaluationSlot() { slots().acquire(); }
  ~EvaluationSlot() { slots().release(); }
  EvaluationSlot(const EvaluationSlot&) = delete;
  EvaluationSlot& operator=(const EvaluationSlot&) = delete;

 private:
  static std::counting_semaphore<kConcurrentEvaluations>& slots() {
    static std::counting_semaphore<kConcurrentEvaluations> slots(kConcurrentEvaluations);
    return slots;
  }
};

// The response of the work of a sandbox: its status on the first line, then the body.
std::string packResponse(const Response& response) {
  return std::to_string(response.status) + "\n" + response.body;
}

Response unpackResponse(const std::string& text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos || newline == 0 || newline > 3) {
    return errorResponse(500, "the evaluation ended without an answer");
  }
  int status = 0;
  for (std::size_t i = 0; i < newline; ++i) status = status * 10 + (text[i] - '0');
  return {status, text.substr(newline + 1)};
}

}  // namespace

Response errorResponse(int status, std::string_view message) {
  json out = json::object();
  out["error"] = std::string(message);
  return {status, dump(out)};
}

Response compileRequest(std::string_view body) {
  Request request = parseRequest(body);
  if (request.error) return *request.error;
  std::string pipe;
  if (auto error = readText(request.body, "pipe", kMaxPipeBytes, pipe)) return *error;
  const bool extras = readFlag(request.body, "extras", true);
  const data::Compilation compiled = data::Compile(pipe, commandSet(extras));
  json out = json::object();
  out["ok"] = compiled.ok();
  out["diagnostics"] = diagnosticsJSON(compiled.diagnostics, pipe);
  json commands = json::array();
  if (compiled.pipe) {
    for (std::size_t n = 1; n <= compiled.pipe->commandCount(); ++n) {
      const auto [offset, length] = compiled.pipe->commandSpan(n);
      json command = json::object();
      command["number"] = n;
      addSpan(command, pipe, offset, length);
      commands.push_back(std::move(command));
    }
  }
  out["commands"] = std::move(commands);
  out["fixed"] = nullptr;
  bool anyFix = false;
  for (const data::Diagnostic& d : compiled.diagnostics) anyFix = anyFix || d.fix.has_value();
  if (anyFix) {
    const data::Result fixed = data::ApplyFixes(pipe, compiled.diagnostics);
    if (fixed.ok()) out["fixed"] = std::string(fixed.value().asString());
  }
  return ok(out);
}

std::string answerEvaluation(std::string_view body) {
  Request request = parseRequest(body);
  if (request.error) return packResponse(*request.error);
  EvaluateInput in;
  const json& r = request.body;
  for (const auto& [name, limit, text] :
       {std::tuple{"pipe", kMaxPipeBytes, &in.pipe}, std::tuple{"where", kMaxPipeBytes, &in.where},
        std::tuple{"dataset", kMaxDatasetBytes, &in.dataset},
        std::tuple{"lines", kMaxDatasetBytes, &in.lines},
        std::tuple{"set", kMaxSetBytes, &in.set}}) {
    if (auto error = readText(r, name, limit, *text)) return packResponse(*error);
  }
  in.lenient = readFlag(r, "lenient");
  in.extras = readFlag(r, "extras", true);
  in.hasLines = r.contains("lines") && r["lines"].is_string();
  return packResponse(in.hasLines ? evaluateLines(in) : evaluateOnce(in));
}

SandboxLimits evaluationLimits() {
  return {kEvaluationDeadline, kMaxResponseBytes, kEvaluationMemoryBytes, kEvaluationCpuSeconds};
}

Response evaluateRequest(std::string_view body, const Sandbox& sandbox) {
  if (body.size() > kMaxBodyBytes) return *parseRequest(body).error;
  const EvaluationSlot slot;
  const SandboxOutcome outcome = sandbox.run(body);
  switch (outcome.status) {
    case SandboxStatus::kDone:
      return unpackResponse(outcome.text);
    case SandboxStatus::kTimedOut:
      return errorResponse(422, "the evaluation took longer than " +
                                    std::to_string(kEvaluationDeadline.count()) +
                                    " ms and was stopped");
    case SandboxStatus::kTooLarge:
      return errorResponse(422, "the response grew past " + std::to_string(kMaxResponseBytes) +
                                    " bytes and was stopped");
    case SandboxStatus::kFailed:
      break;
  }
  return errorResponse(500, outcome.text);
}

Response commandsRequest(bool extras) {
  json commands = json::array();
  for (const data::CommandInfo& command : commandSet(extras).List()) {
    json row = json::object();
    json words = json::array();
    for (const std::string_view word : command.words) words.push_back(std::string(word));
    row["words"] = std::move(words);
    row["signature"] = command.signature;
    row["servedBy"] = command.servedBy;
    row["summary"] = std::string(command.summary);
    row["extra"] = command.extra;
    json arguments = json::array();
    for (const data::Argument& argument : command.arguments) {
      arguments.push_back({{"name", std::string(argument.name)}, {"optional", argument.optional}});
    }
    row["arguments"] = std::move(arguments);
    commands.push_back(std::move(row));
  }
  json out = json::object();
  out["commands"] = std::move(commands);
  return ok(out);
}

void warmUp() {
  (void)commandsRequest(true);
  (void)commandsRequest(false);
  EvaluateInput in;
  in.pipe = "static:a | md5 | sha1 | sha256 | base64encode | strtoupper";
  in.dataset = R"({"a":[1,2.5,"x"]})";
  (void)evaluateOnce(in);
  in.lenient = true;
  (void)evaluateOnce(in);
}

}  // namespace pipette::cli::serve
