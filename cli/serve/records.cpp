#include "cli/serve/records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/lines/record_splice.hpp"
#include "cli/output.hpp"
#include "cli/serve/limits.hpp"
#include "cli/set_path.hpp"
#include "pipette/data/json.hpp"
#include "pipette/data/text/quote.hpp"

namespace pipette::cli::serve {
namespace {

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

}  // namespace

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
  // A byte order mark that starts the records is skipped; anywhere else it is a byte of its line.
  const std::string_view lines = std::string_view(in.lines).substr(byteOrderMarkAt(in.lines));
  for (std::size_t start = 0; start < lines.size();) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line = lines.substr(start, end - start);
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

}  // namespace pipette::cli::serve
